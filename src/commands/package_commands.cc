/*
 * Turns page arguments into deferred command bodies that export and verify proof packages. Each
 * command reads its text arguments first, so a missing argument fails before any body exists. The
 * lambda it returns does the work later and turns the outcome into a JSON answer or an error.
 */
#include "commands/package_commands.h"

#include "access/read_access.h"
#include "commands/answers.h"
#include "package_export/package_export.h"
#include "package_export/package_verification.h"

namespace zd {

Result<CommandBody> export_proof_package_command(const CommandArgs& args, App& app) {
  auto asset_id = read_text(args, "assetId");
  if (!asset_id) return fail(asset_id.error());
  // The lambda holds app by reference, so App must outlive the returned body; the asset id is
  // copied into it.
  return [&app, asset_id = *asset_id]() -> Result<std::string> {
    auto saved = export_package(app.dialogs, asset_id);
    if (!saved) return fail(std::move(saved.error()));
    // An empty optional means nothing was saved, as when the user cancels the save dialog, and the
    // answer is kNullAnswer rather than an error.
    if (!*saved) return std::string(kNullAnswer);
    return path_answer(**saved);
  };
}

Result<CommandBody> verify_proof_package_command(const CommandArgs& args, App& app) {
  auto package_path = read_text(args, "packagePath");
  if (!package_path) return fail(package_path.error());
  auto original_path = read_text(args, "originalPath");
  if (!original_path) return fail(original_path.error());
  return [&app, package_path = *package_path, original_path = *original_path]() -> Result<std::string> {
    // Both paths are checked against the same roots and allow list before verify_package_file
    // opens either one, and the package is checked first, so its refusal is the one returned when
    // both would fail.
    auto roots = allowed_roots();
    if (!roots) return fail(std::move(roots.error()));
    auto package = check_read_access(app.read_allow_list, package_path, *roots);
    if (!package) return fail(std::move(package.error()));
    auto original = check_read_access(app.read_allow_list, original_path, *roots);
    if (!original) return fail(std::move(original.error()));
    auto verification = verify_package_file(*package, *original);
    if (!verification) return fail(std::move(verification.error()));
    return package_verification_json(*verification);
  };
}

}  // namespace zd
