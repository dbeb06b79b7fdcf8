#include "archive/index_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "archive/catalogue_heap.h"
#include "archive/drives.h"
#include "archive/index_repairs.h"
#include "archive/leased_mapping.h"
#include "archive/record_reader.h"
#include "archive/record_writer.h"
#include "archive/stored_thumbnails.h"
#include "archive/tags_file.h"
#include "base/buffer_pipeline.h"
#include "base/file_sync.h"
#include "base/system_error.h"
#include "thumbnail_store/thumbnail_store.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd::archive {

std::mutex INDEX_LOCK;

namespace {

std::atomic<std::uint64_t> saves{0};

// The thumbnails stay views of the file's bytes; without any, the bytes are let go as the parse ends. Mapped where
// the file can be, read otherwise, which also words the fault of a file that cannot be read. The pages the parse
// has passed leave the process's memory as it goes, so that the file and the records are never held whole at once.
Result<ArchiveIndex> read_index_file(const std::filesystem::path& file) {
  if (auto mapping = LeasedMapping::map(file)) {
    const std::string_view bytes = mapping->bytes();
    make_heap_room_for_catalogue(bytes.size());
    const LeasedMapping& mapped = *mapping;
    return parse_index_bytes(std::move(mapping), bytes,
                             [&mapped](std::size_t read) { mapped.let_go_of_pages_before(read); });
  }
  auto text = read_text_file(file);
  if (!text) return fail(std::move(text.error()));
  make_heap_room_for_catalogue(text->size());
  return parse_index(std::make_shared<const std::string>(std::move(*text)));
}

Status write_index_file(const std::filesystem::path& root, const ArchiveIndex& index) {
  ++saves;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return fail(system_error_text(ec));
  // Written in whole blocks of 2 MiB as it is made, each block by a thread of its own while the next is made, and
  // sent on to the device at once, so that the closing flush has little left to wait for: a catalogue of 100,000
  // assets is some 80 MB. The page cache keeps each block written whole as one huge page, which a later load maps
  // with one entry instead of 512.
  constexpr std::size_t kBlockBytes = 2 << 20;
  return write_atomic_from(root / kIndexFileName, [&](int fd) {
    off_t written = 0;
    BufferPipeline pipeline(kBlockBytes, 2, [fd, &written](std::span<const std::uint8_t> block) {
      if (auto sent = write_all(fd, block); !sent) return sent;
      (void)::sync_file_range(fd, written, static_cast<off_t>(block.size()), SYNC_FILE_RANGE_WRITE);
      written += static_cast<off_t>(block.size());
      return Status();
    });
    std::span<std::uint8_t> block = pipeline.next_buffer();
    std::size_t filled = 0;
    serialize_index_into(index, [&](std::string_view piece) {
      while (!piece.empty()) {
        const std::size_t taken = std::min(piece.size(), block.size() - filled);
        std::memcpy(block.data() + filled, piece.data(), taken);
        filled += taken;
        piece.remove_prefix(taken);
        if (filled == block.size()) {
          pipeline.queue(filled);
          block = pipeline.next_buffer();
          filled = 0;
        }
      }
    });
    pipeline.queue(filled);
    return pipeline.finish();
  });
}

// index.json as it stands; a root without one gets the default catalogue, saved at once.
Result<ArchiveIndex> read_index(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kIndexFileName;
  struct stat info {};
  if (::lstat(file.c_str(), &info) != 0) {
    // Only a file that is not there makes way for the default: any other failure might hide a catalogue, and a
    // link, even one to nothing, is read through below, never replaced.
    if (errno != ENOENT) return fail(last_system_error_text());
    ArchiveIndex index = default_catalogue();
    if (auto saved = save_index(root, index); !saved) return fail(std::move(saved.error()));
    return index;
  }
  auto index = read_index_file(file);
  if (!index) return fail(std::move(index.error()));
  refresh_archive_drives(index->archives);
  return index;
}

}  // namespace

Result<ArchiveIndex> load_index(const std::filesystem::path& root) {
  auto index = read_index(root);
  if (!index) return index;
  if (repair_loaded_index(*index)) {
    if (auto saved = save_index(root, *index); !saved) return fail(std::move(saved.error()));
  }
  return index;
}

bool repair_loaded_index(ArchiveIndex& index) {
  bool changed = repair_index(index);
  if (index.version != kIndexVersion) {
    index.version = kIndexVersion;
    changed = true;
  }
  return changed;
}

Status save_index(const std::filesystem::path& root, ArchiveIndex& index) {
  if (forget_replaced_thumbnails(index)) {
    if (auto saved = write_index_file(root, index); !saved) return saved;
  }
  store_inline_thumbnails(root, index);
  return write_index_file(root, index);
}

Result<ArchiveIndex> snapshot_index(const std::filesystem::path& root) {
  std::lock_guard lock(INDEX_LOCK);
  return read_index(root);
}

Result<ArchiveIndex> read_index_heads(const std::filesystem::path& root) {
  const std::filesystem::path file = root / kIndexFileName;
  auto heads = [&]() -> Result<ArchiveIndex> {
    if (const auto mapping = LeasedMapping::map(file)) return parse_index_heads(mapping->bytes());
    auto text = read_text_file(file);
    if (!text) return fail(std::move(text.error()));
    return parse_index_heads(*text);
  }();
  if (heads) refresh_archive_drives(heads->archives);
  return heads;
}

std::uint64_t index_saves() { return saves.load(); }

void remove_interrupted_catalogue_saves(const std::filesystem::path& root) {
  std::lock_guard lock(INDEX_LOCK);
  remove_interrupted_atomic_writes(root, [](std::string_view name) {
    return name == kIndexFileName || name == kTagsFileName;
  });
  remove_interrupted_thumbnail_writes(root);
}

}  // namespace zd::archive
