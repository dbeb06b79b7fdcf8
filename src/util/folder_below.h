#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"

namespace zd {

// The id of the mount an open file lies on; none on kernels that cannot tell (before 5.8).
std::optional<std::uint64_t> mount_id_of(int fd);

// `name` in the open folder `parent`, opened only as a real folder of the parent's own mount: never through a link
// and never a mount point (told by mount id, so that a bind mount of the same drive is seen too). Invalid otherwise,
// with errno ENOTDIR for a link or anything else that is not a folder, EXDEV for a mount, or the opening's own
// error. How the program reaches every folder of its own inside the Archive.
FileDescriptor open_folder_below(int parent, std::string_view name);

// The same, made first with `mode` when nothing is at the name.
FileDescriptor open_or_make_folder_below(int parent, std::string_view name, mode_t mode);

// The folder `top` as named (the user may keep it behind a link), then each of `below` in turn as
// open_folder_below opens it.
FileDescriptor open_folders_below(const std::filesystem::path& top, std::initializer_list<std::string_view> below);

// `name` inside the open folder itself, as a path for what takes only paths: resolved through the process's own
// descriptor, it reaches that very folder even when its name has been taken by a link or another folder since it
// was opened; the folder itself for an empty name. Valid while `folder` stays open.
std::filesystem::path path_in_open_folder(int folder, std::string_view name);

// Removes `name` from the open folder while it is still the file or folder `judged` (device and inode; a folder
// only while empty), never following a link: one swapped in since it was looked at stays. True when it is gone.
bool remove_judged_entry(int folder, std::string_view name, const struct stat& judged);

// A folder the program makes for its own work is named in its record before it is made, with a token: the digest of
// a file it writes into the folder first (a package's package.key, else the token file below, of random text). So
// the folder is known again as the program's own wherever its drive comes back (inode numbers do not last on every
// file system), and a folder put at its name since is not.
inline constexpr std::string_view kFolderTokenName = ".token";

// A new token file's text and the digest a record names it by.
struct FolderToken {
  std::string text;
  std::string digest;
};
FolderToken new_folder_token();
// Writes the token file into the open folder just made, flushed.
bool write_folder_token(int folder, const FolderToken& token);
// The SHA-256 of the file `file` in the folder `name` of the open folder `parent` (opened as open_folder_below
// opens it, the file read without following a link, at most 4 KiB); none when there is no such file.
std::optional<std::string> token_in(int parent, std::string_view name, std::string_view file);

// Removes the folder `name` of `parent` that a record named before it was made: with all it holds (remove_tree_at)
// when its `file` has the digest `token`, or when it holds nothing, as a kill just after it was made leaves it.
// Nothing there is done with; a folder at the name that is neither stays, and the answer is false, as it is when
// what was to go stays.
bool remove_own_folder(int parent, std::string_view name, std::string_view file, std::string_view token);

// Whether errno, after one of the openings above, says something other than a real folder of the program stands
// at a name: a link, a file or a mount.
bool is_not_own_folder(int error);

}  // namespace zd
