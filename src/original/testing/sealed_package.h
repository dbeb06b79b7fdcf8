#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include "archive/package_dirs.h"
#include "archive/records.h"
#include "base/testing/temp_dir.h"
#include "commands/testing/command_fixture.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "util/file_digest.h"

namespace zd::original::testing {

// A throwaway program with the desktop's real keyring and an Archive root holding packages of one asset each.
struct OriginalsFixture {
  OriginalsFixture() { std::filesystem::create_directories(root); }

  // An asset whose catalogue fields describe `content`; nothing is written to its package folder.
  archive::Asset asset(const std::string& id, const std::string& content, const std::string& filename = "clip.mov") {
    const auto source = program.make_folder("source" + std::to_string(++folders)) / "source";
    zd::testing::write_file(source, content);
    const auto digest = sha256_file(source).value();
    archive::Asset asset;
    asset.id = id;
    asset.filename = filename;
    asset.byte_size = digest.byte_count;
    asset.mime_type = "video/quicktime";
    asset.sha256 = digest.sha256_hex;
    return asset;
  }

  std::filesystem::path package(const archive::Asset& asset) const {
    return archive::default_package_dir(root, asset.id).value();
  }

  // Writes the encrypted pair of `content` for `asset` as sealing does, with the program's keyring or `key_store`.
  Result<std::string> seal(const archive::Asset& asset, const std::string& content) {
    return seal(asset, content, store());
  }
  Result<std::string> seal(const archive::Asset& asset, const std::string& content, KeyStore& key_store) {
    const auto source = program.make_folder("seal" + std::to_string(++folders)) / "source";
    zd::testing::write_file(source, content);
    const std::lock_guard lock(ORIGINAL_LOCK);
    return seal_original(key_store, package(asset),
                         SealRequest{.asset_id = asset.id,
                                     .source = source,
                                     .mime_type = asset.mime_type,
                                     .filename = asset.filename,
                                     .expected_sha256 = asset.sha256});
  }

  KeyStore& store() { return program.app().key_store; }

  zd::testing::CommandFixture program{{}, zd::testing::KeyStoreKind::kKeyring};
  std::filesystem::path root = program.default_archive_root();
  int folders = 0;
};

// Turns one byte of the file at `offset` into another.
inline void flip_byte(const std::filesystem::path& path, std::size_t offset) {
  auto content = zd::testing::read_file(path);
  content.at(offset) = static_cast<char>(content.at(offset) ^ 0x5A);
  zd::testing::write_file(path, content);
}

}  // namespace zd::original::testing
