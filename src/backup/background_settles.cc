/*
 * Tracks, under one mutex, the journal paths whose records are being settled. claim_record adds a
 * path and answers false if it was already there. settle_in_background runs the settle on a
 * detached thread and then releases the path. Each release wakes wait_for_settles, which returns
 * only once the set is empty.
 */
#include "backup/background_settles.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace zd::backup {
namespace {

struct Claims {
  std::mutex mutex;
  std::condition_variable released;
  std::set<std::filesystem::path> journals;
};

// Never destroyed: a thread still waiting on a share that does not answer outlives the program's own objects.
Claims& claims() {
  static Claims* const all = new Claims;
  return *all;
}

}  // namespace

bool claim_record(const std::filesystem::path& journal) {
  Claims& all = claims();
  const std::lock_guard lock(all.mutex);
  return all.journals.insert(journal).second;
}

void release_record(const std::filesystem::path& journal) {
  Claims& all = claims();
  {
    const std::lock_guard lock(all.mutex);
    all.journals.erase(journal);
  }
  // Notified after the lock is dropped, so a woken waiter can take the mutex at once.
  all.released.notify_all();
}

void settle_in_background(const std::filesystem::path& journal, std::function<void()> settle) {
  std::thread([journal, settle = std::move(settle)] {
    settle();
    release_record(journal);
  }).detach();
}

void wait_for_settles() {
  Claims& all = claims();
  std::unique_lock lock(all.mutex);
  all.released.wait(lock, [&] { return all.journals.empty(); });
}

}  // namespace zd::backup
