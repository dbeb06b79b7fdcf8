#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace zd::archive {

// A file's bytes mapped read-only from the page cache: neither copied nor put in fresh memory, which on the first
// load of a process costs more than the parse. A mapped file that another program cuts would make every later read
// of the cut part a fatal fault, so a read lease guards the mapping: before anyone may open the file to write or cut
// it, the mapping is swapped for a private copy of the same bytes at the same address, and only then does the writer
// go on. Our own writers replace files by a rename, which leaves the mapped file as it is.
class LeasedMapping {
 public:
  // Null when the file cannot be mapped under a lease: empty, not a regular file, open for writing elsewhere, on a
  // file system that others may change without this kernel's knowing (network, user-space, overlay) or that grants no
  // lease, or too many mappings alive. The caller then reads the file, which also reports whatever stands in the way.
  static std::shared_ptr<const LeasedMapping> map(const std::filesystem::path& path);

  ~LeasedMapping();
  LeasedMapping(const LeasedMapping&) = delete;
  LeasedMapping& operator=(const LeasedMapping&) = delete;

  std::string_view bytes() const { return {data_, size_}; }

  // The bytes before `offset` are read rarely if at all from now on (a parse has passed them): their pages leave
  // this process's memory, the file's pages staying in the page cache, whence a later read maps them again. Done
  // in steps of megabytes, and only while the file itself is mapped: a private copy made at a lease break is the
  // bytes' only home.
  void let_go_of_pages_before(std::size_t offset) const;

 private:
  LeasedMapping(std::size_t slot, const char* data, std::size_t size) : slot_(slot), data_(data), size_(size) {}

  std::size_t slot_;
  const char* data_;
  std::size_t size_;
  mutable std::atomic<std::size_t> let_go_ = 0;  // the pages before it are let go
};

}  // namespace zd::archive
