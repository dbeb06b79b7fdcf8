/*
 * Builds the scan_originals command. The optional archiveId is read when the command is built, and
 * the returned body finds the Archive root, scans originals there with app.events and answers the
 * result as JSON.
 */
#include "commands/scan_commands.h"

#include "archive/archive_root.h"
#include "archive/record_writer.h"
#include "scan/originals_scan.h"

namespace zd {

Result<CommandBody> scan_originals_command(const CommandArgs& args, App& app) {
  auto archive_id = read_optional_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  // A missing archiveId is passed to the scan as an empty string.
  return [&app, archive_id = archive_id->value_or("")]() -> Result<std::string> {
    auto root = archive::archive_root();
    if (!root) return fail(std::move(root.error()));
    auto found = scan::scan_originals(*root, archive_id, app.events);
    if (!found) return fail(std::move(found.error()));
    return archive::answer_json(*found);
  };
}

}  // namespace zd
