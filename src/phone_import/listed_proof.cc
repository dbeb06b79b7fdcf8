/*
 * Opens one proof file that a transfer lists. It checks the name first, then the path's type
 * through lstat, then the file opened with O_NOFOLLOW and rechecked through fstat, and last the
 * folder of its canonical path. Each refusal answers one of three texts that name the file as
 * listed. The descriptor and stamp it returns both come from the opened file, not from the earlier
 * lookup of the path.
 */
#include "phone_import/listed_proof.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "phone_import/transfer_format.h"
#include "util/canonical_path.h"

namespace zd {
namespace {

// The shortest plain name: one character before the extension.
constexpr std::size_t kShortestName = transfer_format::kProofExtension.size() + 1;

std::string not_plain_text(const std::string& name) {
  return name + " is not a plain .qvrproof file name, so it was not imported.";
}
std::string missing_text(const std::string& name) { return name + " is missing from the transfer folder."; }
std::string link_text(const std::string& name) { return name + " is a link, so it was not imported."; }

bool is_plain_proof_name(std::string_view name) {
  // The three-character view keeps the NUL, where a plain literal would end. Refusing separators
  // keeps the name a single entry of the folder.
  if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return false;
  if (name == "." || name == "..") return false;
  return name.size() >= kShortestName && name.ends_with(transfer_format::kProofExtension);
}

}  // namespace

Result<ListedProof> open_listed_proof(const std::filesystem::path& transfer_folder, const std::string& name) {
  if (!is_plain_proof_name(name)) return fail(not_plain_text(name));
  const std::filesystem::path path = transfer_folder / name;
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return fail(missing_text(name));
  if (S_ISLNK(status.st_mode)) return fail(link_text(name));
  if (!S_ISREG(status.st_mode)) return fail(missing_text(name));

  // Not blocking, so that a FIFO swapped in after the look cannot stall the import.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  // O_NOFOLLOW fails with ELOOP when a link took the file's place after lstat, and that case still
  // answers as a link.
  if (!file.valid()) return fail(errno == ELOOP ? link_text(name) : missing_text(name));
  // Refills status from the open descriptor, so the stamp returned describes what was actually
  // opened.
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return fail(missing_text(name));

  auto canonical = canonical_path(path);
  if (!canonical || !same_folder(canonical->parent_path(), transfer_folder)) return fail(not_plain_text(name));
  return ListedProof{std::move(file), std::move(*canonical), file_stamp(status)};
}

}  // namespace zd
