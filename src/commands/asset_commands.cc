#include "commands/asset_commands.h"

#include <algorithm>
#include <future>
#include <optional>

#include "archive/archive_root.h"
#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "archive/index_edit.h"
#include "archive/index_file.h"
#include "archive/normalize.h"
#include "archive/pending_removals.h"
#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "archive/tags_file.h"
#include "commands/answers.h"
#include "original/preview.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/atomic_file.h"
#include "util/safe_id.h"

namespace zd {
namespace {

using archive::ArchiveIndex;
using archive::Asset;
using archive::Edited;

// Drops the asset's entry from tags.json; a file that cannot be read or is not an object is left as it is.
void remove_asset_tags(const std::filesystem::path& root, const std::string& asset_id) {
  auto text = archive::read_tags_text(root);
  if (!text) return;
  auto edited = archive::without_asset_tags(*text, asset_id);
  if (!edited || !*edited) return;
  (void)write_atomic(root / archive::kTagsFileName, **edited);
}

}  // namespace

Result<CommandBody> update_archive_asset_meta_command(const CommandArgs& args, App&) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  auto title = read_text(args, "title");
  if (!title) return fail(title.error());
  auto description = read_text(args, "description");
  if (!description) return fail(description.error());
  return [asset_id = *asset_id, title = *title, description = *description]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
    return archive::edit_index(*root, [&](ArchiveIndex& index) -> Result<Edited<std::string>> {
      const auto asset = std::ranges::find(index.assets, asset_id, &Asset::id);
      if (asset == index.assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
      asset->title = archive::clip_text(title, archive::kTitleLimit);
      asset->description = archive::clip_text(description, archive::kDescriptionLimit);
      return Edited<std::string>{archive::answer_json(*asset)};
    });
  };
}

Result<CommandBody> delete_archive_asset_command(const CommandArgs& args, App&) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [asset_id = *asset_id]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
    // Held through the folder removals and the tags, so no other change sees the asset half gone.
    std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(*root);
    if (!index) return fail(std::move(index.error()));
    archive::finish_pending_removals(*root, *index);
    // The folders that hold its package, opened now: the removal goes through them after the save, so that a drive
    // swapped meanwhile never loses a package of the same id. A drive that is not connected keeps its package.
    std::vector<archive::AssetsFolder> holding;
    Status removed;
    const auto hold = [&](std::string_view storage, std::string_view archive_id) {
      auto folder = archive::AssetsFolder::open_for_work(*root, storage, archive_id, false);
      if (folder) {
        holding.push_back(std::move(*folder));
      } else if (folder.error() != archive::kDriveNotConnectedText) {
        removed = fail(std::move(folder.error()));
      }
      return folder.has_value();
    };
    hold("", "");
    if (const auto asset = std::ranges::find(index->assets, asset_id, &Asset::id); asset != index->assets.end()) {
      const auto archive = std::ranges::find(index->archives, asset->archive_id, &archive::Archive::id);
      const std::string_view storage = archive == index->archives.end() ? "" : archive::storage_folder(*archive);
      // A drive that is away keeps its package until it is back: the removal is recorded for then.
      if (!storage.empty() && !hold(storage, asset->archive_id)) {
        (void)archive::record_pending_removal(*root, *archive, asset_id);
      }
    }
    if (std::erase_if(index->assets, [&](const Asset& asset) { return asset.id == asset_id; }) == 0) {
      return fail(std::string(archive::kPackageNotInArchiveText));
    }
    if (auto saved = archive::save_index(*root, *index); !saved) return fail(std::move(saved.error()));
    // Past the save the asset is gone; what cannot be removed now stays behind, and a folder that is not as the
    // program left it is said.
    for (const archive::AssetsFolder& folder : holding) {
      if (auto also = folder.remove_package(asset_id); !also) removed = std::move(also);
    }
    (void)remove_stored_thumbnail(*root, asset_id);
    original::remove_asset_preview(*root, asset_id);
    remove_asset_tags(*root, asset_id);
    if (!removed) return fail(std::move(removed.error()));
    return std::string(kNullAnswer);
  };
}

Result<CommandBody> read_archive_tags_command(const CommandArgs&, App&) {
  return []() -> Result<CommandAnswer> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    std::lock_guard lock(archive::INDEX_LOCK);
    auto text = archive::read_tags_text(*root);
    return CommandAnswer::string(text ? std::move(*text) : std::string(archive::kNoTagsText));
  };
}

Result<CommandBody> update_archive_tags_command(const CommandArgs& args, App&) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  auto tags = read_text_list(args, "tags");
  if (!tags) return fail(tags.error());
  auto merge = read_bool(args, "merge");
  if (!merge) return fail(merge.error());
  return [asset_id = *asset_id, given = *tags, merge = *merge, ahead = args.answer_ahead]() -> Result<CommandAnswer> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
    std::lock_guard lock(archive::INDEX_LOCK);
    // A file that cannot be read holds every asset's tags: it is reported, never replaced.
    auto text = archive::read_tags_text(*root);
    if (!text) return fail(std::move(text.error()));
    auto written = archive::with_asset_tags(*text, asset_id, given, merge);
    if (!written) return fail(std::move(written.error()));
    // The page takes the text in while the file is written and flushed, which takes tens of milliseconds for a large
    // library; it has it once the write has succeeded.
    auto saved = std::async(std::launch::async, [&] { return write_atomic(*root / archive::kTagsFileName, *written); });
    if (ahead) ahead(*written);
    if (auto done = saved.get(); !done) return fail(std::move(done.error()));
    return CommandAnswer::string(std::move(*written));
  };
}

}  // namespace zd
