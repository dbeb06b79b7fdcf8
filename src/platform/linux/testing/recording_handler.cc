#include "platform/linux/testing/recording_handler.h"

#include <chrono>
#include <string>
#include <thread>

#include "base/testing/temp_dir.h"

namespace zd::testing {

void install_recording_handler(const std::filesystem::path& data_home, const std::filesystem::path& config_home,
                               std::string_view mime_type, const std::filesystem::path& record) {
  const std::filesystem::path applications = data_home / "applications";
  std::filesystem::create_directories(applications);
  std::filesystem::create_directories(config_home);
  // The program writes only its first argument. It then renames the .part file into place, so the
  // record appears whole the moment it exists.
  const std::filesystem::path program = applications / "zd-record.sh";
  // Written whole to a temporary name first: the record must never be seen half-written.
  write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record.string() + ".part'\nmv '" + record.string() +
                          ".part' '" + record.string() + "'\n");
  // owner_all replaces the file's permission bits with read, write and execute for the owner;
  // without execute the launcher could not start the program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // %f makes the launcher pass a single local file path as the first argument.
  write_file(applications / "zd-record.desktop",
             "[Desktop Entry]\nType=Application\nName=Record\nExec=" + program.string() +
                 " %f\nMimeType=" + std::string(mime_type) + ";\nTerminal=false\n");
  write_file(config_home / "mimeapps.list",
             "[Default Applications]\n" + std::string(mime_type) + "=zd-record.desktop\n");
}

std::string wait_for_record(const std::filesystem::path& record) {
  // steady_clock keeps the 10 s deadline unaffected by wall-clock changes; the loop polls every 20
  // ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // The error_code overload makes a failing existence check count as "not yet" instead of
    // throwing.
    std::error_code error;
    if (std::filesystem::exists(record, error)) return read_file(record);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {};
}

}  // namespace zd::testing
