#pragma once

#include <cstddef>
#include <string_view>

namespace zd {

// "original.key" in a package folder: the magic, a fresh nonce, then the AES-256-GCM sealed UTF-8 unlock key
// of the folder's "original.qvrproof" with its tag. No length field: the text ends where the tag begins.
inline constexpr std::string_view kOriginalKeyFileName = "original.key";
inline constexpr std::string_view kOriginalKeyMagic = "QVK1";
inline constexpr std::size_t kOriginalKeyNonceOffset = 4;
inline constexpr std::size_t kOriginalKeyHeaderBytes = 16;  // magic and nonce
// The most that is read, and written: unlock keys are a few dozen bytes.
inline constexpr std::size_t kMaxOriginalKeyFileBytes = 4096;

}  // namespace zd
