#pragma once

#include <cstddef>

namespace zd::archive {

// Sets the process's allocator for loading the whole catalogue on every command; called once at start,
// before any thread runs.
void configure_heap_for_catalogue_loads();

// Room on the heap for a catalogue parsed from `bytes` of text, backed by huge pages when first touched: the
// first load of a process fills about that much fresh memory with strings, which in 4 KiB pages costs a fault
// each. Done once per size; later loads reuse what the last one freed.
void make_heap_room_for_catalogue(std::size_t bytes);

}  // namespace zd::archive
