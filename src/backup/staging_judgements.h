#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/file_stamp.h"

namespace zd::backup {

// A folder others back up into may hold staging folders no record of this program names: another computer's cut-off
// backup, or folders planted to look like one. Each is judged by what it holds, once as it stands, without the
// folder's lock, and a backup judges no more than this many it had not judged before; the rest wait for the next.
inline constexpr std::size_t kMaxStagingFoldersJudged = 4;
// A staging folder is proven the program's own by a file it put aside, hashed: one of no more than this many bytes,
// the most of any backup file but an original or a medium.
inline constexpr std::size_t kMaxJudgedFileBytes = 64 << 20;

// Whether the open staging folder was judged before, as it stands now, and found to prove nothing.
bool judged_before(int staging);
// Remembers it so judged, when any later change of it is sure to show.
void remember_judged(int staging);

// The digest of a file put aside in a staging folder, hashed before as it stands now; none when it was not.
std::optional<std::string> digest_judged_before(const FileStamp& stamp);
void remember_digest(const FileStamp& stamp, const std::string& sha256);

}  // namespace zd::backup
