#pragma once

namespace zd::archive {

// Sets the process's allocator for loading the whole catalogue on every command; called once at start,
// before any thread runs.
void configure_heap_for_catalogue_loads();

}  // namespace zd::archive
