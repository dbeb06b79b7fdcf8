#include "backup/testing/sealed_archive.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <thread>

#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "backup/backup_writer.h"
#include "commands/testing/catalogue_files.h"
#include "keys/keychain_query.h"
#include "keys/scripted_key_store.h"
#include "keys/secure_random.h"
#include "original/original_lock.h"
#include "original/originals.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"
#include "package/package_key.h"
#include "util/atomic_file.h"
#include "util/file_digest.h"

namespace zd::backup::testing {

namespace fs = std::filesystem;
using zd::testing::write_file;

template <class T>
T must(Result<T> result) {
  if (!result) throw std::runtime_error(result.error());
  return std::move(*result);
}

inline void must(const Status& status) {
  if (!status) throw std::runtime_error(status.error());
}

SealedArchive::SealedArchive(zd::testing::CommandFixture& program)
    : program_(program), root_(program.default_archive_root()), catalogue_(zd::testing::sample_catalogue()) {
  catalogue_.assets.clear();
  save();
}

fs::path SealedArchive::package(const std::string& id) const { return must(archive::default_package_dir(root_, id)); }

archive::Asset SealedArchive::file_package(const std::string& id, const std::string& content,
                                           const std::string& filename, const std::string& archive_id) {
  const auto& archive = *std::ranges::find(catalogue_.archives, archive_id, &archive::Archive::id);
  archive::Asset asset = zd::testing::sample_asset(id, archive);
  asset.filename = filename;
  asset.byte_size = content.size();
  asset.mime_type = "video/quicktime";
  asset.media_kind = "video";
  asset.sha256 = sha256_hex(content);
  asset.local_path = "/home/someone/" + filename;

  PackageRecords records;
  records.manifest = {{"sha256", asset.sha256}, {"filename", filename}, {"byteSize", content.size()}};
  records.certificate = {{"sealStatus", "sealed-local"}, {"anchorReference", nullptr}, {"sha256", asset.sha256}};
  records.receipt = {{"sealStatus", "sealed-local"}, {"anchorReference", nullptr}, {"assetId", id}};
  const fs::path folder = package(id);
  fs::create_directories(folder);
  const auto key = *secure_random_bytes(32);
  must(write_package_key(folder, key));
  must(write_atomic(folder / "package.qvn", must(seal_envelope(key, must(zip_package(records))))));
  archive::insert_asset_front(catalogue_.assets, asset);
  save();
  return asset;
}

archive::Asset SealedArchive::seal(const std::string& id, const std::string& content, const std::string& filename,
                                   const std::string& archive_id) {
  archive::Asset asset = file_package(id, content, filename, archive_id);
  const fs::path source = program_.make_folder("source" + std::to_string(++sources_)) / filename;
  write_file(source, content);
  const std::lock_guard lock(original::ORIGINAL_LOCK);
  must(original::seal_original(program_.app().key_store, package(id),
                               original::SealRequest{.asset_id = asset.id,
                                                     .source = source,
                                                     .mime_type = asset.mime_type,
                                                     .filename = asset.filename,
                                                     .expected_sha256 = asset.sha256}));
  return asset;
}

archive::Asset SealedArchive::seal_legacy(const std::string& id, const std::string& content,
                                          const std::string& filename, const std::string& archive_id) {
  archive::Asset asset = file_package(id, content, filename, archive_id);
  write_file(package(id) / "media" / filename, content);
  return asset;
}

PackageRecords SealedArchive::records(const std::string& id) const {
  const auto zip = must(open_package(package(id)));
  return {must(read_package_json(zip, "manifest.json")), must(read_package_json(zip, "certificate.json")),
          must(read_package_json(zip, "receipt.json"))};
}

void SealedArchive::edit_records(const std::string& id, const std::function<void(PackageRecords&)>& edit) {
  PackageRecords edited = records(id);
  edit(edited);
  must(reseal_package(package(id), edited));
}

void SealedArchive::save() const { zd::testing::write_catalogue(root_, catalogue_); }

std::string media_of(std::size_t size, unsigned seed) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + seed) % 251);
  return content;
}

void kill_backup_after(const fs::path& root, const fs::path& destination, std::chrono::milliseconds after) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    zd::testing::ScriptedKeyStore own_store;
    (void)write_backup(own_store, root, destination, {});
    ::_exit(0);
  }
  std::this_thread::sleep_for(after);
  ::kill(child, SIGKILL);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("the killed backup was not reaped");
}

void forget_original_wrap_key(KeyStore& store) {
  KeychainQuery query = generic_password_query("archive-original-key-v1");
  push_query_pair(query, QueryKey::kUseDataProtectionKeychain, true);
  store.delete_item(query);
}

}  // namespace zd::backup::testing
