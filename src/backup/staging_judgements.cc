/*
 * Keeps two process-wide memories under one mutex: which staging folders were judged, and which
 * aside files were hashed. Both are keyed by file stamps, so a folder or file that has changed
 * since is judged again. A folder's stamp pairs its own stamp with that of its aside folder when
 * that opens, and only stamps that settled() accepts are remembered. Each list keeps its newest
 * kJudgementsKept entries.
 */
#include "backup/staging_judgements.h"

#include <fcntl.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

#include "backup/backup_format.h"
#include "base/file_descriptor.h"

namespace zd::backup {
namespace {

// Enough for every staging folder of the folders one person backs up into; the oldest is forgotten first.
constexpr std::size_t kJudgementsKept = 1024;

// A staging folder as it stands: itself and its ".replaced", where a move-in puts what it replaces.
struct StagingStamp {
  FileStamp folder;
  std::optional<FileStamp> aside;
  bool operator==(const StagingStamp&) const = default;
};

std::mutex judgements_mutex;
std::deque<StagingStamp> judged_folders;
std::deque<std::pair<FileStamp, std::string>> judged_digests;

// There is no stamp when the folder itself gives none. An aside folder that is missing, or is a
// link (O_NOFOLLOW), leaves aside empty, so creating it later changes the stamp.
std::optional<StagingStamp> stamp_of(int staging) {
  const auto folder = file_stamp(staging);
  if (!folder) return std::nullopt;
  const FileDescriptor aside(::openat(staging, std::string(kAsideFolderName).c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return StagingStamp{*folder, aside.valid() ? file_stamp(aside.get()) : std::nullopt};
}

template <class T>
void keep_bounded(std::deque<T>& kept, T value) {
  // At the bound the oldest entry goes first, so neither deque ever holds more than
  // kJudgementsKept.
  if (kept.size() == kJudgementsKept) kept.pop_front();
  kept.push_back(std::move(value));
}

}  // namespace

bool judged_before(int staging) {
  // The stamp is taken outside the lock; a folder that gives no stamp counts as never judged.
  const auto stamp = stamp_of(staging);
  const std::lock_guard lock(judgements_mutex);
  return stamp && std::ranges::find(judged_folders, *stamp) != judged_folders.end();
}

void remember_judged(int staging) {
  const auto stamp = stamp_of(staging);
  if (!stamp || !settled(stamp->folder) || (stamp->aside && !settled(*stamp->aside))) return;
  const std::lock_guard lock(judgements_mutex);
  keep_bounded(judged_folders, *stamp);
}

std::optional<std::string> digest_judged_before(const FileStamp& stamp) {
  const std::lock_guard lock(judgements_mutex);
  // This is a linear search by stamp alone; when a stamp was remembered twice, the older kept
  // digest answers.
  const auto judged = std::ranges::find(judged_digests, stamp, &std::pair<FileStamp, std::string>::first);
  if (judged == judged_digests.end()) return std::nullopt;
  return judged->second;
}

void remember_digest(const FileStamp& stamp, const std::string& sha256) {
  if (!settled(stamp)) return;
  const std::lock_guard lock(judgements_mutex);
  keep_bounded(judged_digests, std::pair(stamp, sha256));
}

}  // namespace zd::backup
