/*
 * Declares the media commands; each checks its arguments, then returns a CommandBody that later
 * picks files, grants reads, inspects media or refreshes video posters.
 */
#pragma once

#include "commands/command.h"

namespace zd {

Result<CommandBody> select_media_command(const CommandArgs& args, App& app);
Result<CommandBody> inspect_media_command(const CommandArgs& args, App& app);
Result<CommandBody> choose_suspect_command(const CommandArgs& args, App& app);
Result<CommandBody> select_media_many_command(const CommandArgs& args, App& app);
Result<CommandBody> refresh_video_posters_command(const CommandArgs& args, App& app);

}  // namespace zd
