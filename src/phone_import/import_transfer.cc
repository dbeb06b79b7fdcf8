/*
 * Imports a pending phone transfer into the "From iPhone" Archive under Home's General collection.
 * Each listed proof file is opened, decrypted into a private work folder and checked against its
 * listed SHA-256. It is then either noted as already catalogued or sealed into the Archive with
 * the phone's texts. ImportRun carries the root, the target Archive, the key and the growing
 * results through these per-file steps, while progress events go to the sink. Only a run with no
 * failed file stores, in the transfer state, the files that clean-up may remove.
 */
#include "phone_import/import_transfer.h"

#include <algorithm>
#include <optional>

#include "archive/archive_root.h"
#include "archive/collections.h"
#include "archive/index_file.h"
#include "base/ascii.h"
#include "base/utf8.h"
#include "json/json_writer.h"
#include "phone_import/kept_original.h"
#include "phone_import/listed_proof.h"
#include "phone_import/phone_meta.h"
#include "phone_import/pick_transfer.h"
#include "phone_import/transfer_format.h"
#include "phone_import/work_folder.h"
#include "proof_format/src/lib/format.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/sign/text.h"
#include "seal/seal_file.h"
#include "util/canonical_path.h"

namespace zd {
namespace {

using archive::ArchiveIndex;

constexpr std::string_view kNoPendingText = "Choose the phone transfer file first.";
constexpr std::string_view kNoHomeText = "Home is not in this library.";
constexpr std::string_view kNotADigestText = "The fingerprint in the transfer file is not a SHA-256 digest.";
constexpr std::string_view kMismatchText = "The file does not match the fingerprint in the transfer.";
constexpr std::string_view kHomeLibrary = "Home";
constexpr std::string_view kGeneralCollection = "General";
constexpr std::string_view kPhoneArchive = "From iPhone";
constexpr std::string_view kWorkMediaName = "media.bin";

// Sends one progress event whose object holds filename, done, total and step in that order; done
// counts from one, so the third of five files gives done 3, total 5.
void emit_progress(EventSink& events, std::string_view filename, std::uint64_t done, std::uint64_t total,
                   std::string_view step) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("filename");
  writer.string(filename);
  writer.key("done");
  writer.unsigned_integer(done);
  writer.key("total");
  writer.unsigned_integer(total);
  writer.key("step");
  writer.string(step);
  writer.end_object();
  events.emit(kPhoneImportProgressEvent, writer.take());
}

// The Archive the phone's files go to; "General" and "From iPhone" are made when missing.
Result<std::string> target_archive_id(const std::filesystem::path& root) {
  auto index = archive::snapshot_index(root);
  if (!index) return fail(std::move(index.error()));
  const auto home = std::ranges::find(index->libraries, kHomeLibrary, &archive::Library::name);
  if (home == index->libraries.end()) return fail(std::string(kNoHomeText));
  // Only a General collection inside Home counts; one of that name in another library does not
  // stop a new one being made in Home.
  const auto general = std::ranges::find_if(index->collections, [&](const archive::Collection& collection) {
    return collection.name == kGeneralCollection && collection.library_id == home->id;
  });
  std::string collection_id;
  if (general != index->collections.end()) {
    collection_id = general->id;
  } else {
    auto made = archive::find_or_create_collection(root, kGeneralCollection, home->id);
    if (!made) return fail(std::move(made.error()));
    collection_id = std::move(made->id);
  }
  auto target = archive::find_or_create_archive(root, kPhoneArchive, collection_id);
  if (!target) return fail(std::move(target.error()));
  return std::move(target->id);
}

// The fingerprint as the transfer file gives it, trimmed and lowercased, when it is a SHA-256 digest.
std::optional<std::string> listed_digest(const std::string& fingerprint) {
  // For example, 64 uppercase hex digits with surrounding spaces become the 64 lowercase digits;
  // 63 digits, a non-hex letter or an inner space give nothing.
  std::string digest = ascii_lower(trim_unicode_space(fingerprint));
  if (digest.size() != 64 || !proof_format::is_lower_hex(digest)) return std::nullopt;
  return digest;
}

// Catalogue digests are lowercased before the comparison, and every asset is scanned.
bool catalogue_has_media(const ArchiveIndex& index, std::string_view digest) {
  return std::ranges::any_of(index.assets,
                             [&](const archive::Asset& asset) { return ascii_lower(asset.sha256) == digest; });
}

// State shared by every file of one run. sealing and derivation are references, so the run must
// not outlive the call that made it; result and consumed grow as files finish.
struct ImportRun {
  std::filesystem::path root;
  std::string archive_id;
  std::string unlock_key;  // trimmed
  const seal::SealContext& sealing;
  const proof_format::KeyDerivation& derivation;
  PhoneImportResult result;
  // Proof files whose copy may be removed later, each with the identity recorded when it was
  // opened and its digest.
  std::vector<ConsumedFile> consumed;
};

enum class Outcome { kImported, kAlreadyPresent };

// One listed file, from its checks to its seal; the reason it was not imported otherwise.
Result<Outcome> import_file(ImportRun& run, const ManifestFile& listed, const std::filesystem::path& transfer_folder,
                            EventSink& events, std::uint64_t position, std::uint64_t total) {
  // The proof's canonical path is recorded among the transfer paths as soon as it opens, even if a
  // later check fails.
  auto proof = open_listed_proof(transfer_folder, listed.name);
  if (!proof) return fail(std::move(proof.error()));
  run.result.transfer_paths.push_back(proof->canonical);
  auto digest = listed_digest(listed.fingerprint);
  if (!digest) return fail(std::string(kNotADigestText));

  // Removed with the decrypted media when the file is done with, whatever its outcome.
  auto work = make_work_folder();
  if (!work) return fail(std::move(work.error()));
  // The media is decrypted to media.bin in the work folder with mode 0600, so only the owner can
  // read the plaintext.
  auto opened = proof_format::extract_proof_media(std::move(proof->file), run.unlock_key,
                                                  work->path() / kWorkMediaName, 0600,
                                                  run.derivation);
  if (!opened) return fail(std::move(opened.error()));
  // A proof whose decrypted media differs from the transfer's fingerprint fails before the
  // catalogue is read, so nothing is sealed from it.
  if (opened->media_sha256 != *digest) return fail(std::string(kMismatchText));

  // The index is read again for each file, so assets sealed earlier in this run count as present
  // for later duplicates.
  auto index = archive::snapshot_index(run.root);
  if (!index) return fail(std::move(index.error()));
  if (catalogue_has_media(*index, *digest)) {
    run.result.already_present.push_back(*digest);
    // Only while the Archive keeps the original may the phone's copy go.
    if (archive_keeps_original(run.root, *index, *digest)) {
      run.consumed.push_back({proof->canonical, proof->identity, *digest});
    }
    return Outcome::kAlreadyPresent;
  }

  auto media = name_extracted_media(work->path() / kWorkMediaName, opened->meta, opened->inner);
  if (!media) return fail(std::move(media.error()));
  auto asset = seal::seal_into_archive(run.sealing, run.root, *media, run.archive_id, seal::MediaHints{}, std::nullopt);
  if (!asset) return fail(std::move(asset.error()));

  // Reads a text member of the proof's inner JSON; non-objects, absent members and non-strings
  // give nothing.
  auto text_of = [&](std::string_view key) -> std::optional<std::string> {
    if (!opened->inner.is_object()) return std::nullopt;
    const auto value = opened->inner.find(key);
    if (value == opened->inner.end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  // The seal stands even when the phone's texts cannot be added to it.
  (void)apply_phone_metadata(run.root, asset->id, text_of("title"), text_of("description"),
                             phone_anchor_claim(opened->meta));
  // The storing step is reported only for a newly sealed file, after its metadata has been tried.
  emit_progress(events, listed.name, position, total, "storing");
  run.result.imported.push_back(*digest);
  run.consumed.push_back({proof->canonical, proof->identity, *digest});
  return Outcome::kImported;
}

// The files the clean-up may remove, when every one of them still canonicalises.
std::optional<FinishedImport> finished_import(const PendingTransfer& transfer,
                                              const std::vector<ConsumedFile>& consumed) {
  // The transfer file leads the list with no digest. Each consumed proof that still canonicalises
  // follows it, and one that does not is simply left out; only the folder or transfer file failing
  // gives nothing.
  auto folder = canonical_path(transfer.transfer_folder);
  auto file = canonical_path(transfer.transfer_file);
  if (!folder || !file) return std::nullopt;
  FinishedImport finished{std::move(*folder), {{std::move(*file), transfer.transfer_identity, std::nullopt}}};
  for (const ConsumedFile& proof : consumed) {
    if (auto path = canonical_path(proof.path))
      finished.files.push_back({std::move(*path), proof.identity, proof.fingerprint});
  }
  return finished;
}

}  // namespace

Result<PhoneImportResult> import_phone_transfer(TransferState& state, EventSink& events,
                                                const seal::SealContext& sealing,
                                                const proof_format::KeyDerivation& derivation) {
  // Decrypted media of a killed run goes before anything else.
  remove_abandoned_work_folders();
  auto transfer = take_pending_transfer(state);
  if (!transfer) return fail(std::string(kNoPendingText));
  auto root = archive::archive_root();
  if (!root) return fail(std::move(root.error()));
  // Once the root is found, any earlier finished import is cleared, so a run that fails from here
  // on leaves nothing for clean-up.
  set_finished_import(state, std::nullopt);
  if (transfer->files.size() > transfer_format::kMaxFiles) return fail(too_many_files_text(transfer->files.size()));
  auto archive_id = target_archive_id(*root);
  if (!archive_id) return fail(std::move(archive_id.error()));

  ImportRun run{.root = std::move(*root),
                .archive_id = std::move(*archive_id),
                .unlock_key = std::string(trim_unicode_space(transfer->unlock_key)),
                .sealing = sealing,
                .derivation = derivation,
                .result = {},
                .consumed = {}};
  run.result.transfer_paths.push_back(transfer->transfer_file);
  const std::uint64_t total = transfer->files.size();
  // A stop is recognised by comparing a failure's text with the text of a stopped ProofError.
  const std::string stopped_text = proof_format::proof_error_text(proof_format::ProofError::stopped());
  for (std::uint64_t i = 0; i < total; ++i) {
    const ManifestFile& listed = transfer->files[i];
    emit_progress(events, listed.name, i + 1, total, "checking");
    // Positions count from one, and a file's checking and storing events carry the same done
    // value.
    auto outcome = import_file(run, listed, transfer->transfer_folder, events, i + 1, total);
    if (outcome) continue;
    run.result.failed.push_back({listed.name, std::move(outcome.error())});
    // A stop ends the import: the files not yet read fail with it, their files kept.
    if (run.result.failed.back().reason == stopped_text) {
      // For example, with five files and a stop at the second, files three to five are added as
      // failed with the stop text and never opened; i ends at total, which ends the outer loop.
      for (++i; i < total; ++i) run.result.failed.push_back({transfer->files[i].name, stopped_text});
    }
  }
  emit_progress(events, "", total, total, "done");
  // Any failure, a stop included, leaves no finished import, so no transfer or proof file is
  // marked for removal.
  if (run.result.failed.empty()) set_finished_import(state, finished_import(*transfer, run.consumed));
  return std::move(run.result);
}

std::string phone_import_answer(const PhoneImportResult& result) {
  json::JsonWriter writer;
  auto texts = [&](std::string_view key, const std::vector<std::string>& values) {
    writer.key(key);
    writer.begin_array();
    for (const std::string& value : values) writer.string(value);
    writer.end_array();
  };
  writer.begin_object();
  texts("imported", result.imported);
  texts("alreadyPresent", result.already_present);
  writer.key("failed");
  writer.begin_array();
  for (const FailedTransferFile& file : result.failed) {
    writer.begin_object();
    writer.key("name");
    writer.string(file.name);
    writer.key("reason");
    writer.string(file.reason);
    writer.end_object();
  }
  writer.end_array();
  writer.key("transferPaths");
  writer.begin_array();
  // Paths go through utf8_lossy, so a path that is not valid UTF-8 still yields a JSON string.
  for (const std::filesystem::path& path : result.transfer_paths) writer.string(utf8_lossy(path.native()));
  writer.end_array();
  writer.end_object();
  return writer.take();
}

}  // namespace zd
