#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd::moves {

inline constexpr std::string_view kMovedOriginalFailedPrefix = "The moved original failed its integrity check: ";
inline constexpr std::string_view kMovedOriginalMismatchText = "The moved original no longer matches its seal.";
inline constexpr std::string_view kMovedOriginalStoppedText = "The check of the moved original was stopped.";

// The long half of a check, free of the key store, so that it may run on any thread.
using DeferredCheck = std::function<Status()>;

// Whether the sealed original of a package folder still opens and holds the media of `expected_sha256` (any case
// of hex letters). The original's key is opened here, on the caller's thread; the answer reads and decrypts the
// proof, its key derived as `derivation` allows. A folder without an original has nothing to check.
Result<DeferredCheck> check_moved_original(KeyStore& store, const std::filesystem::path& package_folder,
                                           std::string_view expected_sha256,
                                           const proof_format::KeyDerivation& derivation);

}  // namespace zd::moves
