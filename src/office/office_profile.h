#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

// The office suite's settings folder (its "user installation") for our conversions. A new folder costs the suite
// seconds of first-start work, so one is made, private, and reused by every run. One run uses it at a time: a
// second suite started on the same folder would hand its job to the first and end at once.
inline constexpr std::string_view kOfficeProfileFolderName = "office-profile";

// ${XDG_CACHE_HOME:-$HOME/.cache}/<bundle id>/office-profile; none without a home folder.
std::optional<std::filesystem::path> default_office_profile();

// The profile at a folder, held for one run of the suite until this goes.
class OfficeProfile {
 public:
  // Makes the folder when it is missing (0700, and its missing parents), then holds it, waiting until `deadline`
  // while another run holds it. An empty `folder` (no home folder to keep one in) stands for a new one in the run's
  // own `work_folder`. Fails with the system's text, or when the deadline comes first.
  static Result<OfficeProfile> take(const std::filesystem::path& folder, const std::filesystem::path& work_folder,
                                    std::chrono::steady_clock::time_point deadline);

  // The suite's arguments that convert `document` to `format` in `out_folder` with this profile, without asking
  // about a lock a killed run left behind.
  std::vector<std::string> convert_argv(const std::filesystem::path& office, std::string_view format,
                                        const std::filesystem::path& out_folder,
                                        const std::filesystem::path& document) const;

 private:
  OfficeProfile(std::filesystem::path folder, FileDescriptor held) : folder_(std::move(folder)), held_(std::move(held)) {}

  std::filesystem::path folder_;
  FileDescriptor held_;  // the folder itself, locked
};

}  // namespace zd
