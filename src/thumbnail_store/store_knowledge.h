#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/file_stamp.h"
#include "util/id_set.h"

namespace zd {

// What this process learned of the thumbnail store's files, for the life of the process: the ids listed, and the
// store folder's stamp while they are known to match it. The program's own writes and removals keep it true; any
// other change of the folder moves its stamp, and the ids are listed again. It only ever spares a listing: an id it
// does not hold is looked for afresh before anything is written, and it decides no removal.

// The ids known for `archive_root`'s store whose folder has the stamp `folder`; none when that is not known.
std::shared_ptr<const IdSet> known_stored_ids(const std::filesystem::path& archive_root, const FileStamp& folder);

// The ids a listing found in the store whose folder had the stamp `folder` when the listing began (none: the stamp
// was not read); kept for later listings when a later change is sure to move that stamp.
std::shared_ptr<const IdSet> learn_stored_ids(const std::filesystem::path& archive_root,
                                              const std::optional<FileStamp>& folder, IdSet ids);

// This process wrote (`present`) or removed the asset's file, the folder stamped `before` just ahead of the change and
// `after` once it was made. What was known stays known only when it matched `before`: then another change, even one
// of this process's own running beside it, would have moved the stamp.
void learn_own_change(const std::filesystem::path& archive_root, const std::optional<FileStamp>& before,
                      const std::optional<FileStamp>& after, std::string_view asset_id, bool present);

// The asset's file was found missing.
void learn_missing(const std::filesystem::path& archive_root, std::string_view asset_id);

// The folder changed in a way that names no asset (the store made, cut-off writes removed): it is listed again.
void forget_stored_ids(const std::filesystem::path& archive_root);

}  // namespace zd
