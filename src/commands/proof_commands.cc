/*
 * Builds the page commands that choose, verify, extract from and export proof files, and one that
 * stops running unlocks. Commands that name a proof read path and unlockKey up front. The body
 * they return resolves the path against the read allow list, trims the key and opens the file
 * through the proof_format library. Choosing a file grants it read access, which lets later verify
 * and extract calls on that path pass readable_proof. Verify, extract and export pass
 * app.proof_unlocks.watch(), which ties their key derivation to the unlocks that
 * stop_proof_unlocks_command stops.
 */
#include "commands/proof_commands.h"

#include <fcntl.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "access/read_access.h"
#include "base/utf8.h"
#include "commands/answers.h"
#include "config/core_settings.h"
#include "json/json_writer.h"
#include "platform/dialogs.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/sign/verify_report.h"
#include "proof_export/proof_export.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {
namespace {

// FileSource buffer for verification: 1024 * 1024 = 1,048,576 bytes.
constexpr std::size_t kVerifyBufferBytes = 1024 * 1024;
constexpr std::string_view kProofFilterName = "DizudaviZez proof";
constexpr std::string_view kProofExtension = "qvrproof";

// The canonical path of a proof file the page named, when the user may read it.
Result<std::filesystem::path> readable_proof(App& app, const std::string& path) {
  // The roots are fetched on each call, so if they cannot be found the command fails before the
  // allow list is consulted.
  auto roots = allowed_roots();
  if (!roots) return fail(std::move(roots.error()));
  return check_read_access(app.read_allow_list, path, *roots);
}

// The proof file a page names and the password it is to be opened with, read in the commands' order.
struct ProofOpening {
  std::string path;
  std::string unlock_key;
};

// path is read before unlockKey, so when both are missing the path error is the one returned.
Result<ProofOpening> read_proof_opening(const CommandArgs& args) {
  auto path = read_text(args, "path");
  if (!path) return fail(path.error());
  auto unlock_key = read_text(args, "unlockKey");
  if (!unlock_key) return fail(unlock_key.error());
  return ProofOpening{std::move(*path), std::move(*unlock_key)};
}

// Each check row becomes an object with name, status and detail in a JSON array, in the order the
// rows are given.
std::string rows_answer(std::span<const proof_format::CheckRow> rows) {
  json::JsonWriter writer;
  writer.begin_array();
  for (const proof_format::CheckRow& row : rows) {
    writer.begin_object();
    writer.key("name");
    writer.string(row.name);
    writer.key("status");
    writer.string(row.status);
    writer.key("detail");
    writer.string(row.detail);
    writer.end_object();
  }
  writer.end_array();
  return writer.take();
}

// The name offered for an extracted original: the proof file's stem with ".bin".
std::string default_extract_name(const std::filesystem::path& proof) {
  // A path with no filename falls back to original.bin; otherwise a.qvrproof gives a.bin, with a
  // stem that is not valid UTF-8 converted lossily.
  if (proof.filename().empty()) return "original.bin";
  return utf8_lossy(proof.stem().native()) + ".bin";
}

}  // namespace

Result<CommandBody> choose_qvrproof_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    ChooserRequest request{.mode = ChooserMode::kOpenOne,
                           .title = "Open proof",
                           .filters = {FileFilter{std::string(kProofFilterName), {std::string(kProofExtension)}}},
                           .default_name = {}};
    auto chosen = choose_and_wait(app.dialogs, std::move(request));
    if (!chosen) return fail(std::move(chosen.error()));
    // An empty choice answers kNullAnswer; otherwise only the first chosen path is granted and
    // returned.
    if (chosen->empty()) return std::string(kNullAnswer);
    allow_read(app.read_allow_list, chosen->front());
    return path_answer(chosen->front());
  };
}

Result<CommandBody> verify_qvrproof_command(const CommandArgs& args, App& app) {
  auto opening = read_proof_opening(args);
  if (!opening) return fail(std::move(opening.error()));
  return [&app, opening = std::move(*opening)]() -> Result<std::string> {
    auto proof = readable_proof(app, opening.path);
    if (!proof) return fail(std::move(proof.error()));
    // The unlock key is trimmed of Unicode spaces before use, in verify and extract alike.
    const std::string_view key = trim_unicode_space(opening.unlock_key);
    auto file = proof_format::open_file(*proof, O_RDONLY);
    if (!file) return fail("The proof package could not be read: " + file.error());
    proof_format::FileSource source(file->get(), kVerifyBufferBytes);
    // The file is opened and its meta read once: a file that fails its integrity check is reported by that meta.
    auto meta = proof_format::read_proof_meta(source);
    if (!meta) return fail(proof_format::proof_error_text(meta.error()));
    // The declared meta is copied before meta is moved into read_proof_after_meta, so an integrity
    // failure can still be reported against it.
    nlohmann::json declared = meta->meta;
    auto opened = proof_format::read_proof_after_meta(source, std::move(*meta), key, nullptr, app.proof_unlocks.watch());
    // A successful open gives the report with no note.
    if (opened) return rows_answer(proof_format::verify_report(opened->meta, std::nullopt));
    // Failures of any kind other than Integrity become errors; an integrity failure still answers
    // rows, built from the declared meta and a note.
    if (opened.error().kind != proof_format::ProofErrorKind::Integrity) {
      return fail(proof_format::proof_error_text(opened.error()));
    }
    const std::string note =
        "The package failed its integrity check (" + opened.error().detail + "). It may have been changed.";
    return rows_answer(proof_format::verify_report(declared, note));
  };
}

Result<CommandBody> extract_qvrproof_command(const CommandArgs& args, App& app) {
  auto opening = read_proof_opening(args);
  if (!opening) return fail(std::move(opening.error()));
  return [&app, opening = std::move(*opening)]() -> Result<std::string> {
    auto proof = readable_proof(app, opening.path);
    if (!proof) return fail(std::move(proof.error()));
    // The save dialog comes before the file is opened, so a cancelled dialog answers kNullAnswer
    // without reading the proof.
    auto destination =
        pick_save_path(app.dialogs, "Extract original", default_extract_name(*proof), "Original media", "bin");
    if (!destination) return fail(std::move(destination.error()));
    if (!*destination) return std::string(kNullAnswer);
    const std::string_view key = trim_unicode_space(opening.unlock_key);
    auto file = proof_format::open_file(*proof, O_RDONLY);
    if (!file) return fail(std::move(file.error()));
    auto extracted =
        proof_format::extract_proof_media(std::move(*file), key, **destination, 0666, app.proof_unlocks.watch());
    if (!extracted) return fail(std::move(extracted.error()));
    return path_answer(**destination);
  };
}

Result<CommandBody> export_qvrproof_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [&app, asset_id = *asset_id]() -> Result<std::string> {
    // The proof page URL is read when the body runs, not when the command is built.
    const std::string proof_page = core_settings().proof_page_url;
    auto exported = export_proof(app.key_store, app.dialogs, asset_id, proof_page, app.proof_unlocks.watch());
    if (!exported) return fail(std::move(exported.error()));
    if (!*exported) return std::string(kNullAnswer);
    return proof_export_json(**exported);
  };
}

Result<CommandBody> stop_proof_unlocks_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    // Stops all watched unlocks and always answers kNullAnswer.
    app.proof_unlocks.stop_all();
    return std::string(kNullAnswer);
  };
}

}  // namespace zd
