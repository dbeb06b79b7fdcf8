#include "commands/media_commands.h"

#include "access/read_access.h"
#include "access/read_allow_list.h"
#include "commands/arguments.h"
#include "json/json_writer.h"
#include "media/media_info_json.h"
#include "platform/dialogs.h"
#include "poster_refresh/poster_refresh.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {
namespace {

// One media file chosen under `title`, granted, and answered as its MediaInfo; null when cancelled.
CommandBody pick_and_inspect(App& app, std::string title) {
  return [&app, title = std::move(title)]() -> Result<std::string> {
    const auto chosen = pick_path(app.dialogs, app.read_allow_list, PickTarget::kMediaFile, title);
    if (!chosen) return fail(chosen.error());
    if (!*chosen) return "null";
    const auto info = media::read_media_info(**chosen);
    if (!info) return fail(info.error());
    return media::media_info_json(*info);
  };
}

}  // namespace

Result<CommandBody> select_media_command(const CommandArgs&, App& app) { return pick_and_inspect(app, "Choose media"); }

// A path the user picked or dropped in this run, or one under a folder the program manages; refused before the
// file is looked at otherwise.
Result<CommandBody> inspect_media_command(const CommandArgs& args, App& app) {
  auto path = read_text(args, "path");
  if (!path) return fail(path.error());
  return [&app, path = std::move(*path)]() -> Result<std::string> {
    const auto roots = allowed_roots();
    if (!roots) return fail(roots.error());
    const auto canonical = check_read_access(app.read_allow_list, path, *roots);
    if (!canonical) return fail(canonical.error());
    const auto info = media::read_media_info(*canonical);
    if (!info) return fail(info.error());
    return media::media_info_json(*info);
  };
}

Result<CommandBody> choose_suspect_command(const CommandArgs&, App& app) {
  return pick_and_inspect(app, "Choose a file to compare");
}

// Every chosen file is granted and answered by its path, neither opened nor held to a size limit here.
Result<CommandBody> select_media_many_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    const auto chosen =
        wait_for_chooser(app.dialogs, ChooserRequest{.mode = ChooserMode::kOpenMany, .title = "Choose files to seal"});
    // The files chosen before an item that is no local file stay granted, though the answer is the error.
    for (const auto& path : chosen.paths) allow_read(app.read_allow_list, path);
    if (chosen.error) return fail(*chosen.error);
    json::JsonWriter writer;
    writer.begin_array();
    for (const auto& path : chosen.paths) writer.string(path.native());  // non-UTF-8 bytes are written as U+FFFD
    writer.end_array();
    return writer.take();
  };
}

Result<CommandBody> refresh_video_posters_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    const auto count = refresh_video_posters(app.key_store, {}, app.proof_unlocks.watch());
    if (!count) return fail(count.error());
    json::JsonWriter writer;
    writer.unsigned_integer(*count);
    return writer.take();
  };
}

}  // namespace zd
