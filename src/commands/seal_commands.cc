/*
 * Builds the seal_media_file command. Every argument is read and type-checked before a body is
 * returned, so a bad argument is refused before any file is touched. The body then resolves the
 * Archive root and the allowed roots and checks the path against the read allow list and those
 * roots. It seals into the named Archive or into the collection. Width, height and duration travel
 * together as MediaHints into either seal call.
 */
#include "commands/seal_commands.h"

#include "access/read_access.h"
#include "archive/archive_root.h"
#include "archive/record_writer.h"
#include "seal/seal_file.h"

namespace zd {

// A granted file sealed into the Archive named by archiveId, or else into the collection named by collectionId and
// collectionName (made when missing); answers the new Asset. An empty archiveId counts as none.
Result<CommandBody> seal_media_file_command(const CommandArgs& args, App& app) {
  auto path = read_text(args, "path");
  if (!path) return fail(path.error());
  auto collection_id = read_text(args, "collectionId");
  if (!collection_id) return fail(collection_id.error());
  auto collection_name = read_text(args, "collectionName");
  if (!collection_name) return fail(collection_name.error());
  auto archive_id = read_optional_text(args, "archiveId");
  if (!archive_id) return fail(archive_id.error());
  const auto width = read_optional_u32(args, "width");
  if (!width) return fail(width.error());
  const auto height = read_optional_u32(args, "height");
  if (!height) return fail(height.error());
  const auto duration = read_optional_number(args, "durationSeconds");
  if (!duration) return fail(duration.error());

  // The body keeps app by reference, so app must outlive it; everything else is moved in.
  return [&app, path = std::move(*path), collection_id = std::move(*collection_id),
          collection_name = std::move(*collection_name), archive_id = std::move(*archive_id),
          hints = seal::MediaHints{*width, *height, *duration}]() -> Result<std::string> {
    const auto root = archive::archive_root();
    if (!root) return fail(root.error());
    const auto roots = allowed_roots();
    if (!roots) return fail(roots.error());
    // Read access is checked only when the body runs, against the grants and roots at that time.
    const auto source = check_read_access(app.read_allow_list, path, *roots);
    if (!source) return fail(source.error());
    const seal::SealContext context{.key_store = app.key_store};
    // Both seal calls pass std::nullopt as their last argument.
    const auto asset =
        archive_id && !archive_id->empty()
            ? seal::seal_into_archive(context, *root, *source, *archive_id, hints, std::nullopt)
            : seal::seal_file(context, *root, *source, collection_id, collection_name, nullptr, hints, std::nullopt);
    if (!asset) return fail(asset.error());
    return archive::answer_json(*asset);
  };
}

}  // namespace zd
