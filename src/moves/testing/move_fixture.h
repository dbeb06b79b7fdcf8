#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "archive/drives.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "moves/archive_move.h"
#include "moves/testing/test_packages.h"
#include "moves/tree_removal.h"

namespace zd::moves::testing {

// A throwaway program with the desktop's real keyring over the sample catalogue (Archives arc-welcome,
// arc-summer and arc-raw, all in the Archive root), whose assets are added with real packages.
struct MoveFixture {
  MoveFixture() { index.assets.clear(); }
  // The old copies a move removes after its answer go before the test's folders and drives do.
  ~MoveFixture() { wait_for_background_removals(); }

  archive::Archive& archive(std::string_view id) {
    return *std::ranges::find(index.archives, id, &archive::Archive::id);
  }

  // An asset of the Archive whose package lies where that Archive's storage keeps it.
  archive::Asset add_asset(const std::string& id, std::string_view archive_id, const std::string& media,
                           bool with_original = true) {
    archive::Asset asset = zd::testing::sample_asset(id, archive(archive_id));
    asset.filename = id + ".mov";
    asset.mime_type = "video/quicktime";
    const auto folder = archive::asset_package_dir(root, index.archives, asset).value();
    asset = write_test_package(program.app().key_store, folder, asset, media, with_original);
    index.assets.push_back(asset);
    return asset;
  }

  std::string save() { return zd::testing::write_catalogue(root, index); }
  archive::ArchiveIndex saved() const { return zd::testing::read_catalogue(root); }
  std::string index_bytes() const { return zd::testing::file_bytes(root / "index.json"); }

  // Where the saved catalogue places the asset's package.
  std::filesystem::path package_of(std::string_view asset_id) const {
    return archive::package_dir_in_index(root, saved(), asset_id).value();
  }

  nlohmann::json answer(std::string_view name, nlohmann::json args) {
    const auto answered = program.call(name, std::move(args));
    if (!answered) ADD_FAILURE() << name << ": " << answered.error();
    return answered ? nlohmann::json::parse(*answered) : nlohmann::json();
  }

  std::vector<zd::testing::RecordingEvents::Event> events() { return program.events().events(); }

  zd::testing::CommandFixture program{{}, zd::testing::KeyStoreKind::kKeyring};
  std::filesystem::path root = program.default_archive_root();
  archive::ArchiveIndex index = zd::testing::sample_catalogue();
};

// Media of `size` bytes that differ from position to position.
inline std::string media_of(std::size_t size, unsigned seed = 7) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + seed) % 251);
  return content;
}

// A storage location at `folder`, named on its drive as registering it does.
inline StorageTarget location_at(const std::filesystem::path& folder, std::string id = "loc") {
  std::lock_guard lock(archive::INDEX_LOCK);
  if (auto named = archive::name_location_on_its_drive(folder, id); !named) ADD_FAILURE() << named.error();
  return {std::move(id), folder};
}

inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace zd::moves::testing
