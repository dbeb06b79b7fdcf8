#pragma once

#include <filesystem>

#include "base/result.h"

namespace zd {

// Creates `folder` and every missing folder above it with mode 0700, as the XDG base-directory rules ask of
// folders an application makes: the app's folders hold the catalogue, keys and decrypted previews. A folder
// that exists keeps its mode. The error is the system's text.
Status create_private_folders(const std::filesystem::path& folder);

}  // namespace zd
