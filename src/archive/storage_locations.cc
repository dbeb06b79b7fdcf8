/*
 * Registers folders chosen to hold Archive data and answers them as JSON. validate_archive_folder
 * works on the canonical path and refuses unsuitable folders before any write.
 * register_storage_location then either finds the folder already listed in the data dir's
 * locations file or appends a new location there under LOCATIONS_LOCK. Only after that, outside
 * the lock, is the location named on its drive. view_of marks a location online by asking the
 * drive at its path whether it names that id.
 */
#include "archive/storage_locations.h"

#include <sys/stat.h>

#include <algorithm>

#include "archive/drives.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "util/canonical_path.h"
#include "util/timestamp.h"
#include "util/uuid.h"
#include "util/volume_name.h"

namespace zd::archive {
namespace {

// The volumeName key appears only when the location has a volume name; online comes from the view,
// not from the stored location.
void write_view(json::JsonWriter& writer, const StorageLocationView& view) {
  const StorageLocation& location = view.location;
  writer.begin_object();
  writer.key("id");
  writer.string(location.id);
  writer.key("label");
  writer.string(location.label);
  writer.key("path");
  writer.string(location.path);
  if (location.volume_name) {
    writer.key("volumeName");
    writer.string(*location.volume_name);
  }
  writer.key("addedAt");
  writer.string(location.added_at);
  writer.key("online");
  writer.boolean(view.online);
  writer.end_object();
}

// The label is the folder's last name, made lossily into UTF-8 and cut to kLocationLabelLimit code
// points; a path with no last name, such as "/", takes the fallback label.
std::string new_label(const std::filesystem::path& folder) {
  const std::string name = utf8_lossy(folder.filename().native());
  return std::string(first_code_points(name.empty() ? kLocationLabelFallback : name, kLocationLabelLimit));
}

// A file system's own lost+found, where its check puts what it recovers, is made at the file system's top: the
// folder above it is the root or on another device.
bool is_file_system_check_folder(const std::filesystem::path& folder) {
  if (folder.filename() != "lost+found") return false;
  const std::filesystem::path top = folder.parent_path();
  // For "/lost+found" the parent "/" is its own root path, so it is the file system's top.
  if (top == top.root_path()) return true;
  // Otherwise the parent is a file system's top when it sits on another device than its own
  // parent, as with /mnt/disk/lost+found where /mnt/disk is mounted; if either stat fails, the
  // folder is not treated as one.
  struct stat here {}, above {};
  return ::stat(top.c_str(), &here) == 0 && ::stat(top.parent_path().c_str(), &above) == 0 &&
         here.st_dev != above.st_dev;
}

}  // namespace

// Online means the drive at the location's path names this location id, not merely that the path
// exists.
StorageLocationView view_of(const StorageLocation& location) {
  return {location, location_on_its_drive(location.path, location.id)};
}

std::string answer_json(const StorageLocationView& view) {
  json::JsonWriter writer;
  write_view(writer, view);
  return writer.take();
}

std::string answer_json(std::span<const StorageLocationView> views) {
  json::JsonWriter writer;
  writer.begin_array();
  for (const StorageLocationView& view : views) write_view(writer, view);
  writer.end_array();
  return writer.take();
}

Status validate_archive_folder(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& home) {
  auto canonical = canonical_path(folder);
  if (!canonical) return fail(std::move(canonical.error()));
  if (*canonical == canonical->root_path()) return fail(std::string(kDedicatedFolderText));
  // Walks from the folder up to just below the root, so any folder inside a lost+found is refused
  // too: for /mnt/disk/lost+found/x it checks x, then lost+found.
  for (std::filesystem::path in = *canonical; in != in.root_path(); in = in.parent_path()) {
    if (is_file_system_check_folder(in)) return fail(std::string(kFileSystemCheckFolderText));
  }
  if (home) {
    // A home folder that cannot be made canonical is not checked and is not an error.
    if (auto canonical_home = canonical_path(*home); canonical_home && path_is_within(*canonical_home, *canonical)) {
      return fail(std::string(kDedicatedFolderText));
    }
  }
  return check_writable(*canonical);
}

Result<StorageLocationView> register_storage_location(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& folder,
                                                      const std::optional<std::filesystem::path>& home) {
  if (auto valid = validate_archive_folder(folder, home); !valid) return fail(std::move(valid.error()));
  auto canonical = canonical_path(folder);
  if (!canonical) return fail(std::move(canonical.error()));

  // Built with a fresh id and timestamp before the lock; it is thrown away when the folder is
  // already listed.
  StorageLocation location{.id = new_uuid_v4(),
                           .label = new_label(*canonical),
                           .path = utf8_lossy(canonical->native()),
                           .volume_name = volume_name(*canonical),
                           .added_at = now_iso()};
  {
    // One lock covers load, search and save, so a concurrent registration cannot slip in between
    // them and have its entry lost, and the same folder is not appended twice.
    std::lock_guard lock(LOCATIONS_LOCK);
    auto file = load_locations(data_dir);
    if (!file) return fail(std::move(file.error()));
    const auto known = std::ranges::find_if(
        file->locations, [&](const StorageLocation& listed) { return same_folder(listed.path, *canonical); });
    // A folder already listed returns its stored location, and the file is not written.
    if (known != file->locations.end()) {
      location = *known;
    } else {
      file->locations.push_back(location);
      if (auto saved = save_locations(data_dir, *file); !saved) return fail(std::move(saved.error()));
    }
  }
  // The drive learns the location, so that it is told from its mount folder left behind, or another drive there; a
  // location whose naming failed before (the drive was busy) is named when its folder is chosen again.
  if (!location_on_its_drive(*canonical, location.id)) {
    if (auto named = name_location_on_its_drive(*canonical, location.id); !named) return fail(std::move(named.error()));
  }
  return view_of(location);
}

}  // namespace zd::archive
