#pragma once

#include <filesystem>
#include <functional>

namespace zd::backup {

// Each record of a cut-off backup is settled by one thread at a time. A record of another folder than the one a
// backup goes into is settled on a thread of its own: its folder may be a network share that does not answer, which
// then holds up that record alone.

// Claims the record whose file is `journal` for the calling thread: false while another settles it.
bool claim_record(const std::filesystem::path& journal);
void release_record(const std::filesystem::path& journal);

// Runs `settle` on a thread of its own for a record claimed by the caller, and releases the record after it.
void settle_in_background(const std::filesystem::path& journal, std::function<void()> settle);

// Waits until no record is being settled, for what must not run beside a settle (a test that forks, or looks).
void wait_for_settles();

}  // namespace zd::backup
