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

// Gives the pages of the heap's free blocks back to the system, for work that lets go of a catalogue while it fills
// other memory (a listing's answer). A later load takes them again in huge pages where the room was made.
void give_back_freed_catalogue_memory();

}  // namespace zd::archive
