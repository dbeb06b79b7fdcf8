#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zd::testing {

// A desktop application for tests: a .desktop file in `data_home`/applications whose program appends every path it is
// started with, one per line, to `record`, named the default for `mime_type` in `config_home`/mimeapps.list. GIO reads
// the XDG folders once per process, so they must be the ones the process runs with.
void install_recording_handler(const std::filesystem::path& data_home, const std::filesystem::path& config_home,
                               std::string_view mime_type, const std::filesystem::path& record);

// The record's lines once it holds one, or empty after 10 s.
std::string wait_for_record(const std::filesystem::path& record);

}  // namespace zd::testing
