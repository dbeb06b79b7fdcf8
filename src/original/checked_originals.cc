#include "original/checked_originals.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_stamp.h"
#include "base/system_error.h"
#include "util/atomic_file.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd::original {
namespace {

// What this process last read or wrote of one Archive's file, while the file's stamp is that one.
struct KnownChecks {
  std::mutex mutex;
  std::filesystem::path root;
  std::optional<FileStamp> stamp;
  std::shared_ptr<const IdSet> ids = std::make_shared<const IdSet>();
};

KnownChecks& known_checks() {
  static KnownChecks file;
  return file;
}

std::shared_ptr<const IdSet> remember(const std::filesystem::path& root, const std::optional<FileStamp>& stamp,
                                      std::shared_ptr<const IdSet> ids) {
  KnownChecks& file = known_checks();
  const std::lock_guard lock(file.mutex);
  file.root = root;
  file.stamp = stamp;
  file.ids = ids;
  return ids;
}

// The lines of the open file, in blocks: its text is never held whole. Nothing as soon as a line is no asset id or
// the ids are too many.
std::optional<IdSet> read_ids(int fd, std::size_t size) {
  if (size > kCheckedOriginalsMaxBytes) return std::nullopt;
  IdSet ids;
  std::size_t count = 0;
  const auto add = [&](std::string_view id) {
    if (!is_safe_id(id) || ++count > kCheckedOriginalsMaxIds) return false;
    ids.add(id);
    return true;
  };
  std::string line;
  char block[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (std::string_view rest(block, static_cast<std::size_t>(got)); !rest.empty();) {
      const auto end = rest.find('\n');
      line.append(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      if (!add(line)) return std::nullopt;
      line.clear();
      rest.remove_prefix(end + 1);
    }
  }
  if (!line.empty() && !add(line)) return std::nullopt;
  ids.finish();
  return ids;
}

std::filesystem::path file_of(const std::filesystem::path& root) { return root / kCheckedOriginalsFileName; }

// A write that only adds checked assets (or drops ones no longer listed) is not flushed: lost or cut off by a
// crash, the file is the one before or one naming no asset, which only has packages looked at again, and the next
// listing that checks one (one after every seal) writes it again. A write that takes an asset out is flushed: the
// file before it would have that asset's plain copy skipped.
Status write_text(const std::filesystem::path& root, std::string_view text, AtomicFlush flush) {
  const FileDescriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) return fail(last_system_error_text());
  return write_atomic_in(folder.get(), kCheckedOriginalsFileName,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), flush);
}

void write_ids(const std::filesystem::path& root, std::span<const std::string_view> ids, AtomicFlush flush) {
  std::string text;
  IdSet written;
  for (const std::string_view id : ids) {
    text += id;
    text += '\n';
    written.add(id);
  }
  written.finish();
  if (!write_text(root, text, flush)) {
    remember(root, std::nullopt, std::make_shared<const IdSet>());
    return;
  }
  // Kept though it was just made: a change from outside in the very moment after this write may go unseen, which
  // costs no more than the work of an unchecked asset or a check skipped, never a file.
  remember(root, file_stamp(file_of(root)), std::make_shared<const IdSet>(std::move(written)));
}

}  // namespace

CheckedOriginals::CheckedOriginals(const std::filesystem::path& root) {
  const auto opened = open_regular_file(file_of(root), FinalLink::kRefuse);
  const std::optional<FileStamp> stamp = opened ? file_stamp(opened->get()) : std::nullopt;
  {
    KnownChecks& file = known_checks();
    const std::lock_guard lock(file.mutex);
    if (stamp && file.root == root && file.stamp == stamp) {
      ids_ = file.ids;
      return;
    }
  }
  std::optional<IdSet> read = stamp ? read_ids(opened->get(), static_cast<std::size_t>(stamp->size)) : std::nullopt;
  ids_ = remember(root, stamp && read && settled(*stamp) ? stamp : std::nullopt,
                  std::make_shared<const IdSet>(read ? std::move(*read) : IdSet{}));
}

void write_checked_originals(const std::filesystem::path& root, std::span<const std::string_view> ids) {
  write_ids(root, ids, AtomicFlush::kByCaller);
}

void remove_interrupted_checked_originals_writes(const std::filesystem::path& root) {
  remove_interrupted_atomic_writes(root, [](std::string_view name) { return name == kCheckedOriginalsFileName; });
}

void uncheck_original(const std::filesystem::path& root, std::string_view asset_id) {
  if (!CheckedOriginals(root).contains(asset_id)) return;
  auto text = read_text_file(file_of(root), kCheckedOriginalsMaxBytes, FinalLink::kRefuse);
  if (!text) return;
  std::vector<std::string_view> kept;
  for (std::string_view rest = *text; !rest.empty();) {
    const auto end = rest.find('\n');
    if (const auto id = rest.substr(0, end); id != asset_id) kept.push_back(id);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  write_ids(root, kept, AtomicFlush::kNow);
}

}  // namespace zd::original
