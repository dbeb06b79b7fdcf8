/*
 * Finds the program's data folder under the XDG data home, creating it private when missing.
 */
#include "util/app_data_dir.h"

#include "util/app_identity.h"
#include "util/private_folder.h"
#include "util/xdg_folders.h"

namespace zd {

Result<std::filesystem::path> app_data_dir() {
  const auto base = xdg_data_home();
  // No known XDG data home is a failure.
  if (!base) return fail("unknown path");
  std::filesystem::path folder = *base / kBundleId;
  if (auto made = create_private_folders(folder); !made) return fail(made.error());
  return folder;
}

}  // namespace zd
