/*
 * Copies an asset's package zip to a path the user picks. The asset is looked up in an index
 * snapshot, and the save dialog offers a name derived from its file name. The index is then read
 * again, and the package folder is found, opened and written to the target, with missing parent
 * folders created first. A cancelled dialog yields an empty result rather than a failure.
 */
#include "package_export/package_export.h"

#include <algorithm>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "base/system_error.h"
#include "package/package_envelope.h"
#include "platform/dialogs.h"
#include "util/direct_file.h"
#include "util/file_extension.h"
#include "util/safe_id.h"

namespace zd {

Result<std::optional<std::filesystem::path>> export_package(Dialogs& dialogs, std::string_view asset_id) {
  const std::string not_here(archive::kPackageNotInArchiveText);
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  auto index = archive::snapshot_index(*root);
  if (!index) return fail(std::move(index.error()));
  const auto asset = std::ranges::find(index->assets, asset_id, &archive::Asset::id);
  if (asset == index->assets.end()) return fail(not_here);

  auto chosen = pick_save_path(dialogs, "Send proof", with_last_extension_replaced(asset->filename, "qvn"), "ZizaroduDava package",
                               "qvn");
  if (!chosen) return fail(std::move(chosen.error()));
  if (!*chosen) return std::nullopt;
  // An id that fails is_safe_id is reported as absent, like a missing asset, before it reaches the
  // folder lookup.
  if (!is_safe_id(asset_id)) return fail(not_here);

  // The dialog may have stayed open while the package moved: its folder is looked up again.
  index = archive::snapshot_index(*root);
  if (!index) return fail(std::move(index.error()));
  auto folder = archive::package_dir_in_index(*root, *index, asset_id);
  if (!folder) return fail(std::move(folder.error()));
  auto zip = open_package(*folder);
  if (!zip) return fail(std::move(zip.error()));

  const std::filesystem::path& target = **chosen;
  // A bare file name has no parent, so nothing is created for it.
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return fail(system_error_text(ec));
  }
  if (auto written = write_file_directly(target, *zip); !written) return fail(std::move(written.error()));
  return target;
}

}  // namespace zd
