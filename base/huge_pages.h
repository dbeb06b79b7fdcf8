#pragma once

#include <cstddef>

namespace zd {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge pages when they are
// first touched. For large buffers filled once: one fault per 2 MiB instead of one per 4 KiB. Advice only;
// smaller ranges are left alone.
void advise_huge_pages(void* data, std::size_t bytes);

}  // namespace zd
