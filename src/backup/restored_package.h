#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "archive/records.h"
#include "base/result.h"
#include "package/package_entries.h"

namespace zd::backup {

// Origins of restored and imported assets.
inline constexpr std::string_view kBackupRestoreOrigin = "backup-restore";

// Makes a backup's asset record the record of a restored package: the digest its manifest names (lower case),
// "sealed-local" with no anchor, no local path, no stored thumbnail, the last part of its file name ("imported" when
// it has none), and `origin`. Fails when the manifest names no valid digest.
Status prepare_restored_asset(archive::Asset& asset, const PackageZip& zip, std::string_view origin);

// The inner zip with every anchor claim taken out of its three records: top-level keys about anchors,
// transactions or the seal status removed, and the certificate and receipt marked "sealed-local" with a null
// anchorReference.
Result<std::vector<std::uint8_t>> reset_package_anchor(const PackageZip& zip);

}  // namespace zd::backup
