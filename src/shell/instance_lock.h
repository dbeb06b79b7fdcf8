#pragma once

#include <filesystem>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

// Takes the lock file in the app data folder for as long as the returned descriptor lives. Only one
// process may write the app's files at a time, also when two sessions (or no session bus) cannot hand over
// to each other.
Result<FileDescriptor> lock_instance(const std::filesystem::path& app_data_dir);

}  // namespace zd
