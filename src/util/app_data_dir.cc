#include "util/app_data_dir.h"

#include "base/system_error.h"
#include "util/app_identity.h"
#include "util/xdg_folders.h"

namespace zd {

Result<std::filesystem::path> app_data_dir() {
  const auto base = xdg_data_home();
  if (!base) return fail("unknown path");
  std::filesystem::path folder = *base / kBundleId;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(system_error_text(ec));
  return folder;
}

}  // namespace zd
