#pragma once

#include <filesystem>

namespace zd::testing {

// Waits until the clock files are stamped by has moved past the times of the file or folder at `path`: from then on
// any change of it moves its stamp. That clock moves every few milliseconds however busy the machine is, so this
// waits for that, never for a set time.
void wait_until_settled(const std::filesystem::path& path);

}  // namespace zd::testing
