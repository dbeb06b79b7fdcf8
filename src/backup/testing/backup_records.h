#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zd::backup::testing {

// The names of the records of backup work among the journals of the data folder `data_dir`, sorted.
std::vector<std::string> backup_record_files(const std::filesystem::path& data_dir);

}  // namespace zd::backup::testing
