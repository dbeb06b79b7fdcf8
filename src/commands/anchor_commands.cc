/*
 * Builds the three anchor command bodies. Each reads its text arguments first, so a missing one
 * fails before any work, and then returns a closure that resolves the Archive root when it runs
 * and hands the asset to the anchor_verify steps. Verifying uses the key store, the relay settings
 * and the app's proof-unlock watch, so a long opening can be stopped. Signing uses only the key
 * store, and recording a pending reference uses neither. A successful run answers with the asset
 * or the payload as JSON.
 */
#include "commands/anchor_commands.h"

#include "anchor_verify/anchor_record.h"
#include "anchor_verify/anchor_steps.h"
#include "archive/archive_root.h"
#include "archive/record_writer.h"
#include "config/core_settings.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {
namespace {

// Called inside the verify closure on each run, so settings changed after the command was built
// still take effect.
anchor::RelaySettings relay_settings() {
  const CoreSettings settings = core_settings();
  return anchor::RelaySettings{.base_address = settings.backend.url,
                               .backend_domain = settings.backend_domain,
                               .publishable_key = settings.backend.publishable_key};
}

}  // namespace

Result<CommandBody> verify_anchor_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  auto access_token = read_text(args, "accessToken");
  if (!access_token) return fail(access_token.error());
  // The app is captured by reference and must outlive the body; the id and token are copied into
  // the closure.
  return [&app, asset_id = *asset_id, access_token = *access_token]() -> Result<std::string> {
    const auto root = archive::archive_root();
    if (!root) return fail(root.error());
    const auto asset = anchor::verify_anchor(app.key_store, relay_settings(), *root, asset_id, access_token,
                                                 app.proof_unlocks.watch());
    if (!asset) return fail(asset.error());
    return archive::answer_json(*asset);
  };
}

Result<CommandBody> sign_anchor_payload_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [&app, asset_id = *asset_id]() -> Result<std::string> {
    const auto root = archive::archive_root();
    if (!root) return fail(root.error());
    const auto payload = anchor::sign_anchor_payload(app.key_store, *root, asset_id);
    if (!payload) return fail(payload.error());
    return anchor::anchor_payload_json(*payload);
  };
}

Result<CommandBody> record_pending_anchor_command(const CommandArgs& args, App&) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  auto reference = read_text(args, "reference");
  if (!reference) return fail(reference.error());
  return [asset_id = *asset_id, reference = *reference]() -> Result<std::string> {
    const auto root = archive::archive_root();
    if (!root) return fail(root.error());
    // No confirmation is passed, so the tests see the status stay sealed-local with this
    // reference, even on an asset that was already anchored.
    const auto asset = anchor::record_anchor(*root, asset_id, reference, std::nullopt);
    if (!asset) return fail(asset.error());
    return archive::answer_json(*asset);
  };
}

}  // namespace zd
