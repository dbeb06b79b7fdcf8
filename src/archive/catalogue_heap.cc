#include "archive/catalogue_heap.h"

#include <malloc.h>

#include <cstdlib>
#include <mutex>

#include "base/huge_pages.h"

namespace zd::archive {
namespace {

// glibc's own limit on blocks served by mmap, restored once the room is made.
constexpr int kDefaultMmapMax = 65536;

}  // namespace

void configure_heap_for_catalogue_loads() {
  // Commands run on a pool of threads; with one heap for all of them, a load on any thread finds the
  // memory that the last load freed, wherever it ran, and the freed memory is held once, not per thread.
  mallopt(M_ARENA_MAX, 1);
  // A catalogue is a million small blocks. Freed blocks are merged at once instead of being parked in
  // fast bins, which the next load would first have to merge one by one.
  mallopt(M_MXFAST, 0);
  // What one load frees serves the next instead of going back to the kernel: a fresh page costs a fault,
  // and a catalogue with thumbnails is a hundred megabytes of pages. Blocks up to the largest the
  // allocator allows stay on the heap for the same reason.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void make_heap_room_for_catalogue(std::size_t bytes) {
  static std::mutex lock;
  static std::size_t room = 0;
  const std::lock_guard guard(lock);
  if (bytes <= room) return;
  // One block of the whole size, taken from the heap itself rather than mapped apart, marked for huge pages
  // and given back: it stays free on the heap, where the catalogue's strings are then carved from it.
  mallopt(M_MMAP_MAX, 0);
  void* block = std::malloc(bytes);
  mallopt(M_MMAP_MAX, kDefaultMmapMax);
  if (block == nullptr) return;
  advise_huge_pages(block, bytes);
  std::free(block);
  room = bytes;
}

void give_back_freed_catalogue_memory() { malloc_trim(0); }

}  // namespace zd::archive
