/*
 * Seals a file through the `seal_media_file` command, then finds the resulting asset in the
 * catalogue on disk and names its package folder. `seal_new_file` first writes the content into a
 * new folder outside HOME. Every failure comes back as the error text instead of throwing.
 */
#include "commands/testing/sealing.h"

#include <algorithm>

#include "access/read_allow_list.h"
#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "archive/package_dirs.h"

namespace zd::testing {

Result<SealedFile> seal_through_command(CommandFixture& program, const std::filesystem::path& file,
                                        const SealTarget& target) {
  // Grants read access to the file first, since the command only reads paths on the allow list.
  allow_read(program.allow_list(), file);
  nlohmann::json args{
      {"path", file.string()}, {"collectionId", target.collection_id}, {"collectionName", target.collection_name}};
  // `archiveId` is sent only when one is set; otherwise the command chooses by collection id and
  // name.
  if (target.archive_id) args["archiveId"] = *target.archive_id;
  const auto answer = program.call("seal_media_file", std::move(args));
  if (!answer) return fail(answer.error());
  // `at` throws if the answer has no `id`, because a successful seal is expected to return one.
  const std::string id = nlohmann::json::parse(*answer).at("id").get<std::string>();

  // The root is resolved under the fixture's HOME and XDG variables, which the fixture set.
  const auto root = archive::archive_root();
  if (!root) return fail(root.error());
  const auto index = archive::snapshot_index(*root);
  if (!index) return fail(index.error());
  const auto asset = std::ranges::find(index->assets, id, &archive::Asset::id);
  // The asset is looked up by the id the command answered with, as proof that the seal reached the
  // catalogue.
  if (asset == index->assets.end()) return fail("the sealed asset is not in the catalogue");
  auto package = archive::package_dir(*root, id);
  if (!package) return fail(package.error());
  return SealedFile{.asset = *asset, .source = file, .package = std::move(*package)};
}

Result<SealedFile> seal_new_file(CommandFixture& program, std::string_view filename, std::string_view content,
                                 const SealTarget& target) {
  // The counter is process-wide, so names stay distinct across fixtures. The first call uses
  // "sealed-source-1", the next "sealed-source-2", and so on.
  static int folders = 0;
  const auto file = program.make_folder("sealed-source-" + std::to_string(++folders)) / filename;
  write_file(file, content);
  return seal_through_command(program, file, target);
}

}  // namespace zd::testing
