#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

namespace zd {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages when they are
// first touched. For large buffers filled once: one fault per 2 MiB instead of one per 4 KiB. Advice only;
// smaller ranges are left alone.
void advise_huge_pages(void* data, std::size_t bytes);

// Room for bytes that are always written before they are read, so never cleared. From 2 MiB on it is aligned to
// whole huge pages and advised to use them: filling it costs one fault per 2 MiB.
class HugePageBuffer {
 public:
  explicit HugePageBuffer(std::size_t bytes);

  std::span<std::uint8_t> bytes() const { return {data_.get(), size_}; }

 private:
  struct Release {
    std::align_val_t alignment;
    void operator()(std::uint8_t* data) const { ::operator delete[](data, alignment); }
  };

  std::unique_ptr<std::uint8_t[], Release> data_;
  std::size_t size_;
};

}  // namespace zd
