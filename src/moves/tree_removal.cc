/*
 * Removes package folders in parallel, either now or on a detached thread counted in a
 * process-wide tally. remove_trees shares one atomic index among up to four threads, the caller
 * included. A background removal is counted before its thread starts and uncounted only after its
 * `then` has run, so wait_for_background_removals covers the whole job.
 */
#include "moves/tree_removal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>


namespace zd::moves {
namespace {

constexpr std::size_t kMostRemovalsAtOnce = 4;

// The removals under way on their own threads.
struct BackgroundRemovals {
  std::mutex mutex;
  std::condition_variable finished;
  std::size_t running = 0;
};

// Never destroyed: a removal still running when the process ends must not find it gone.
BackgroundRemovals& background_removals() {
  static auto* removals = new BackgroundRemovals;
  return *removals;
}

}  // namespace

void remove_trees(std::span<const OwnedTree> trees) {
  std::atomic<std::size_t> next = 0;
  const auto remove_next_ones = [&] {
    // Post-incrementing the atomic index hands each tree to exactly one thread; a thread stops
    // once its index passes the end.
    for (std::size_t i = next++; i < trees.size(); i = next++) {
      (void)trees[i].folder->remove_folder(trees[i].name, trees[i].identity);
    }
  };
  // Example: 10 trees on 8 hardware threads give width 4, three helpers plus the caller; 0 or 1
  // tree starts no helper. The jthreads join as the vector goes, before `next` does.
  const std::size_t width = std::min({trees.size(), kMostRemovalsAtOnce,
                                      std::max<std::size_t>(std::thread::hardware_concurrency(), 1)});
  std::vector<std::jthread> helpers;
  for (std::size_t i = 1; i < width; ++i) helpers.emplace_back(remove_next_ones);
  remove_next_ones();
}

void remove_trees_later(std::vector<OwnedTree> trees, std::function<void()> then) {
  if (trees.empty()) {
    then();
    return;
  }
  BackgroundRemovals& removals = background_removals();
  {
    std::lock_guard lock(removals.mutex);
    // Counted before the thread exists, so a wait begun right after this call already sees it.
    ++removals.running;
  }
  const auto finish = [&removals] {
    std::lock_guard lock(removals.mutex);
    --removals.running;
    removals.finished.notify_all();
  };
  auto work = [trees = std::move(trees), then = std::move(then), finish] {
    remove_trees(trees);
    then();
    finish();
  };
  try {
    std::thread(work).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the removal is done now instead.
    work();
  }
}

void wait_for_background_removals() {
  BackgroundRemovals& removals = background_removals();
  std::unique_lock lock(removals.mutex);
  removals.finished.wait(lock, [&removals] { return removals.running == 0; });
}

}  // namespace zd::moves
