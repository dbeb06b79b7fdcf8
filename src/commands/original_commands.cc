/*
 * Builds the commands that act on one sealed asset's original. Each reads its arguments first and
 * fails at once if one is missing or malformed. Otherwise it returns a CommandBody that captures
 * the App by reference, so the App must outlive the body. When run, the body calls the opening,
 * comparing or previewing code with the key store and the proof-unlock watch.
 */
#include "commands/original_commands.h"

#include "compare/compare_with_original.h"
#include "json/json_writer.h"
#include "open_original/open_original.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {

Result<CommandBody> open_sealed_file_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [&app, asset_id = std::move(*asset_id)]() -> Result<std::string> {
    // Opening answers nothing beyond success, so the body answers JSON null; a failure's text is
    // passed on unchanged.
    if (auto opened = open_sealed_file(app.key_store, app.opener, asset_id, app.proof_unlocks.watch()); !opened) return fail(opened.error());
    return "null";
  };
}

Result<CommandBody> compare_with_original_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  // Both suspect arguments are optional here; which one compare_with_original uses, and what
  // happens when both are empty, is decided there.
  auto suspect_path = read_optional_text(args, "suspectPath");
  if (!suspect_path) return fail(suspect_path.error());
  auto suspect_asset_id = read_optional_text(args, "suspectAssetId");
  if (!suspect_asset_id) return fail(suspect_asset_id.error());
  return [&app, asset_id = std::move(*asset_id), suspect_path = std::move(*suspect_path),
          suspect_asset_id = std::move(*suspect_asset_id)]() -> Result<std::string> {
    const auto result =
        compare_with_original(app.key_store, app.read_allow_list, asset_id, suspect_path, suspect_asset_id,
                              app.proof_unlocks.watch());
    if (!result) return fail(result.error());
    return comparison_result_json(*result);
  };
}

Result<CommandBody> open_original_preview_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  return [&app, asset_id = std::move(*asset_id)]() -> Result<std::string> {
    const auto url = open_original_preview(app.key_store, asset_id, app.proof_unlocks.watch());
    if (!url) return fail(url.error());
    json::JsonWriter writer;
    writer.string(*url);
    return writer.take();
  };
}

}  // namespace zd
