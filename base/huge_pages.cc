/*
 * Allocates uninitialized buffers with operator new. Buffers of 2 MiB or more are aligned to a
 * huge page and rounded up to whole huge pages, then madvise asks the kernel to back them with
 * huge pages. The deleter carries the alignment used, since aligned operator delete needs the same
 * value.
 */
#include "base/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace zd {
namespace {

constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::align_val_t alignment_for(std::size_t bytes) {
  // Smaller buffers get the ordinary new alignment and no rounding.
  return std::align_val_t(bytes >= kHugePage ? kHugePage : __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Only whole 2 MiB pages inside the range are advised: begin rounds the start up and end rounds
  // the end down. For example, 3 MiB starting at an aligned address yields one page.
  const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // failure is harmless
}

HugePageBuffer::HugePageBuffer(std::size_t bytes) : data_(nullptr, Release{alignment_for(bytes)}), size_(bytes) {
  // The last huge page is whole, so that it too can be one.
  const std::size_t room = bytes < kHugePage ? bytes : (bytes + kHugePage - 1) / kHugePage * kHugePage;
  // bytes() still reports the requested size; the rounded room is only allocated and advised.
  data_.reset(static_cast<std::uint8_t*>(::operator new[](room, data_.get_deleter().alignment)));
  advise_huge_pages(data_.get(), room);
}

}  // namespace zd
