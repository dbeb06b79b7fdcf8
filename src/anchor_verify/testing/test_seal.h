#pragma once

#include <filesystem>
#include <string>

#include "archive/records.h"
#include "base/result.h"

namespace zd {
class KeyStore;
}

namespace zd::anchor::testing {

// A seal of `source` as sealing leaves it, made with the package and original writers: the encrypted original
// and its key, a package whose certificate and receipt are not anchored, and the asset at the front of the
// catalogue of `root`, in its Archive "Welcome". Answers the asset as filed.
Result<archive::Asset> write_test_seal(KeyStore& store, const std::filesystem::path& root, const std::string& id,
                                       const std::filesystem::path& source);

}  // namespace zd::anchor::testing
