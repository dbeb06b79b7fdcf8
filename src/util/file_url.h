#pragma once

#include <filesystem>
#include <string>

namespace zd {

// "file://" and the absolute path, every byte outside A-Z a-z 0-9 / - . _ ~ percent-encoded: the form the office suite
// reads its -env:UserInstallation folder in.
std::string file_url(const std::filesystem::path& path);

}  // namespace zd
