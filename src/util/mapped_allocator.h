#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace zd {

// Maps each block apart from the heap: a table kept for the life of the process then sits in no catalogue load's
// way on the heap, and what it frees (a table outgrown, one replaced) goes back to the system at once.
template <typename T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <typename U>
  explicit MappedAllocator(const MappedAllocator<U>&) {}

  T* allocate(std::size_t count) {
    void* block = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) { ::munmap(block, count * sizeof(T)); }

  template <typename U>
  bool operator==(const MappedAllocator<U>&) const {
    return true;
  }
};

}  // namespace zd
