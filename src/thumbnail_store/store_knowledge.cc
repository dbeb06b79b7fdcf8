/*
 * Keeps one process-wide record, guarded by a mutex, of the ids a store listing found and the
 * folder stamp they match. learn_stored_ids replaces it after a listing, and known_stored_ids
 * returns it only for the same root and an equal stamp. learn_own_change and learn_missing edit
 * the set in place, copying it first while a caller still shares it. forget_stored_ids clears the
 * stamp, so later lookups miss until the next listing.
 */
#include "thumbnail_store/store_knowledge.h"

#include <mutex>
#include <string>

namespace zd {
namespace {

struct Knowledge {
  std::mutex mutex;
  std::filesystem::path root;
  std::optional<FileStamp> folder;  // while the ids match it
  std::shared_ptr<IdSet> ids;       // copied before a change while a listing still reads it
};

Knowledge& knowledge() {
  // A function-local static, so it is built once on first use, and that first use is thread-safe.
  static Knowledge known;
  return known;
}

// The known ids to change in place, when they are of `root` and match its folder.
IdSet* changeable_ids(Knowledge& known, const std::filesystem::path& root) {
  if (known.root != root || !known.folder || !known.ids) return nullptr;
  // Copy on write: a caller still holding the set from known_stored_ids keeps seeing it unchanged.
  // use_count is read under the mutex.
  if (known.ids.use_count() > 1) known.ids = std::make_shared<IdSet>(*known.ids);
  return known.ids.get();
}

}  // namespace

std::shared_ptr<const IdSet> known_stored_ids(const std::filesystem::path& archive_root, const FileStamp& folder) {
  Knowledge& known = knowledge();
  const std::lock_guard lock(known.mutex);
  // An unset known stamp never equals `folder`, so after forget_stored_ids or an unsettled stamp
  // this returns nullptr.
  if (known.root != archive_root || known.folder != folder) return nullptr;
  return known.ids;
}

std::shared_ptr<const IdSet> learn_stored_ids(const std::filesystem::path& archive_root,
                                              const std::optional<FileStamp>& folder, IdSet ids) {
  auto listed = std::make_shared<IdSet>(std::move(ids));
  Knowledge& known = knowledge();
  const std::lock_guard lock(known.mutex);
  known.root = archive_root;
  // A stamp that settled rejects is not kept, so these ids are returned to this caller but never
  // to later lookups.
  known.folder = folder && settled(*folder) ? folder : std::nullopt;
  known.ids = listed;
  return listed;
}

void learn_own_change(const std::filesystem::path& archive_root, const std::optional<FileStamp>& before,
                      const std::optional<FileStamp>& after, std::string_view asset_id, bool present) {
  Knowledge& known = knowledge();
  const std::lock_guard lock(known.mutex);
  IdSet* ids = changeable_ids(known, archive_root);
  if (ids == nullptr) return;
  // When the stamp before the change is not the known one, another change may lie between them, so
  // the set can no longer be trusted.
  if (!before || !after || known.folder != before) {
    known.folder.reset();
    return;
  }
  if (present) ids->insert(asset_id);
  else ids->erase(asset_id);
  // The new stamp now matches the updated set.
  known.folder = after;
}

void learn_missing(const std::filesystem::path& archive_root, std::string_view asset_id) {
  Knowledge& known = knowledge();
  const std::lock_guard lock(known.mutex);
  // The stamp is left as it is, since a missing file changes nothing the stamp covers.
  if (IdSet* ids = changeable_ids(known, archive_root)) ids->erase(asset_id);
}

void forget_stored_ids(const std::filesystem::path& archive_root) {
  Knowledge& known = knowledge();
  const std::lock_guard lock(known.mutex);
  // The ids stay, but known_stored_ids and changeable_ids both need a stamp, so they are unused
  // until relearned.
  if (known.root == archive_root) known.folder.reset();
}

}  // namespace zd
