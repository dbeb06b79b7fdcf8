/*
 * Builds test Archives of real packages and runs backups and restores in child processes.
 * SealedArchive starts from the sample catalogue emptied of assets. Each package it files gets a
 * new random package key, the sealed envelope of its three records, and its asset at the front of
 * the catalogue, which is saved at once. seal then also seals an original from a scratch source
 * file, while seal_legacy puts a plain copy under media. The kill helpers fork and report whether
 * the child died by SIGKILL, and restore_elsewhere forks a child with its own home and data
 * folders and reads its answer through a pipe.
 */
#include "backup/testing/sealed_archive.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

#include "archive/package_dirs.h"
#include "archive/record_writer.h"
#include "archive/index_file.h"
#include "backup/backup_writer.h"
#include "backup/restore.h"
#include "base/file_sync.h"
#include "base/testing/folder_changes.h"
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

// Turns a failed Result or Status into an exception carrying its error text, so fixture set-up
// stops at the first failure.
template <class T>
T must(Result<T> result) {
  if (!result) throw std::runtime_error(result.error());
  return std::move(*result);
}

inline void must(const Status& status) {
  if (!status) throw std::runtime_error(status.error());
}

// The catalogue loses its sample assets and is written straight away, so the root holds an index
// before any package is filed.
SealedArchive::SealedArchive(zd::testing::CommandFixture& program)
    : program_(program), root_(program.default_archive_root()), catalogue_(zd::testing::sample_catalogue()) {
  catalogue_.assets.clear();
  save();
}

// Where the package of `id` goes under the root, by the default package layout; a failure to
// derive it throws.
fs::path SealedArchive::package(const std::string& id) const { return must(archive::default_package_dir(root_, id)); }

archive::Asset SealedArchive::file_package(const std::string& id, const std::string& content,
                                           const std::string& filename, const std::string& archive_id) {
  // archive_id must name an Archive of the catalogue.
  const auto& archive = *std::ranges::find(catalogue_.archives, archive_id, &archive::Archive::id);
  archive::Asset asset = zd::testing::sample_asset(id, archive);
  asset.filename = filename;
  asset.byte_size = content.size();
  asset.mime_type = "video/quicktime";
  asset.media_kind = "video";
  asset.sha256 = sha256_hex(content);
  // A local path of the kind prepare_restored_asset clears.
  asset.local_path = "/home/someone/" + filename;

  PackageRecords records;
  // The manifest names the content's digest, which prepare_restored_asset later reads back;
  // certificate and receipt already claim no anchor.
  records.manifest = {{"sha256", asset.sha256}, {"filename", filename}, {"byteSize", content.size()}};
  records.certificate = {{"sealStatus", "sealed-local"}, {"anchorReference", nullptr}, {"sha256", asset.sha256}};
  records.receipt = {{"sealStatus", "sealed-local"}, {"anchorReference", nullptr}, {"assetId", id}};
  const fs::path folder = package(id);
  fs::create_directories(folder);
  // Thirty-two random bytes become this package's own key: the envelope is sealed under it, and
  // the key is written into the same folder.
  const auto key = *secure_random_bytes(32);
  must(write_package_key(folder, key));
  must(write_atomic(folder / "package.qvn", must(seal_envelope(key, must(zip_package(records))))));
  // The new asset is put at the front of the catalogue, and the catalogue is saved at once.
  archive::insert_asset_front(catalogue_.assets, asset);
  save();
  return asset;
}

archive::Asset SealedArchive::seal(const std::string& id, const std::string& content, const std::string& filename,
                                   const std::string& archive_id) {
  archive::Asset asset = file_package(id, content, filename, archive_id);
  // Each seal writes its source into a new folder (source1, source2 and so on), so two seals of
  // one file name never share a source file.
  const fs::path source = program_.make_folder("source" + std::to_string(++sources_)) / filename;
  write_file(source, content);
  // seal_original runs under ORIGINAL_LOCK, with the program's key store, and is given the
  // manifest's digest as expected_sha256.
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

// Reads the three records back through open_package, throwing when any of them cannot be read.
PackageRecords SealedArchive::records(const std::string& id) const {
  const auto zip = must(open_package(package(id)));
  return {must(read_package_json(zip, "manifest.json")), must(read_package_json(zip, "certificate.json")),
          must(read_package_json(zip, "receipt.json"))};
}

// Reads the records, lets `edit` change them in place, and reseals them into the same package.
void SealedArchive::edit_records(const std::string& id, const std::function<void(PackageRecords&)>& edit) {
  PackageRecords edited = records(id);
  edit(edited);
  must(reseal_package(package(id), edited));
}

void SealedArchive::save() const { zd::testing::write_catalogue(root_, catalogue_); }

std::string media_of(std::size_t size, unsigned seed) {
  std::string content(size, '\0');
  // Byte i is (i*131 + seed) mod 251. With seed 7 the first bytes are 7, 138, 18 and 149, and the
  // pattern repeats only every 251 bytes, since 131 and the prime 251 share no factor.
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 131 + seed) % 251);
  return content;
}

bool kill_backup_at_change(KeyStore& store, const fs::path& root, const fs::path& destination, int n) {
  // The backup's own result is discarded; only where the child stopped counts.
  return zd::testing::run_killed_at_change([&] { (void)write_backup(store, root, destination, {}); }, n);
}

bool kill_backup_at_step(KeyStore& store, const fs::path& root, const fs::path& destination, int stop_at) {
  // Forking lets SIGKILL end only the child, so the test process lives on to look at the
  // destination.
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int steps = 0;
    (void)write_backup(store, root, destination, {}, [&](const std::string&) {
      // Steps are counted from 1; a stop_at of 0, or one past the last step, lets the backup
      // finish.
      if (++steps == stop_at) ::raise(SIGKILL);
    });
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("the backup was not reaped");
  // The answer is false both when the backup ended and when the child died in any other way.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

namespace {

// Runs in the child: an Archive root with an empty catalogue under scratch, and a fresh scripted
// key store holding none of the writer's keys. Then it restores and extracts each filed asset's
// original. Each asset adds its id, quoted title and SHA-256, or "no original" when extraction or
// hashing fails; a failure to restore or load the index answers with its error text alone.
std::string restored_text(const fs::path& folder, const fs::path& scratch) {
  const fs::path root = scratch / "root";
  auto catalogue = zd::testing::sample_catalogue();
  catalogue.assets.clear();
  zd::testing::write_catalogue(root, catalogue);
  zd::testing::ScriptedKeyStore store;
  const auto restored = restore_backup(store, root, folder, std::nullopt);
  if (!restored) return restored.error();
  std::string text = "restored " + std::to_string(*restored) + ":";
  const auto filed = archive::load_index(root);
  if (!filed) return filed.error();
  for (const archive::Asset& asset : filed->assets) {
    const fs::path original = scratch / "originals" / asset.id;
    const auto extracted = original::extract_original(store, root, asset.id, original);
    const auto digest = sha256_file(original);
    text += " " + asset.id + " \"" + asset.title.value_or("") + "\" " +
            (extracted && digest ? digest->sha256_hex : "no original");
  }
  return text;
}

}  // namespace

std::string restore_elsewhere(const fs::path& folder, const fs::path& scratch) {
  // answer[0] is the read end, which the parent keeps; answer[1] is the write end, which the child
  // uses.
  int answer[2];
  if (::pipe(answer) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::close(answer[0]);
    ::setenv("HOME", (scratch / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
    // HOME and XDG_DATA_HOME were pointed under scratch just above, so the child's data folder is
    // its own.
    std::string text;
    try {
      text = restored_text(folder, scratch);
    } catch (const std::exception& error) {
      // A thrown exception becomes the answer text too, so it reaches the parent instead of ending
      // the child silently.
      text = error.what();
    }
    (void)write_all(answer[1], {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string text;
  char piece[4096];
  // Reads until end of file, which comes once the child exits and its write end closes. The
  // parent's own write end was closed above; otherwise this read would never end. A read cut short
  // by a signal is retried, and any other error stops with what has arrived.
  for (ssize_t got; (got = ::read(answer[0], piece, sizeof piece)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(piece, static_cast<std::size_t>(got));
  }
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child's exit status is not looked at; failures travel back as text.
  return text;
}

void forget_original_wrap_key(KeyStore& store) {
  // Builds the key-store query for the item named archive-original-key-v1 in the data-protection
  // keychain and deletes that item; whether it was there is not checked.
  KeychainQuery query = generic_password_query("archive-original-key-v1");
  push_query_pair(query, QueryKey::kUseDataProtectionKeychain, true);
  store.delete_item(query);
}

}  // namespace zd::backup::testing
