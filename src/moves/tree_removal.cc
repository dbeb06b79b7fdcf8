#include "moves/tree_removal.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace zd::moves {
namespace {

constexpr std::size_t kMostRemovalsAtOnce = 4;

}  // namespace

void remove_trees(std::span<const std::filesystem::path> trees) {
  std::atomic<std::size_t> next = 0;
  const auto remove_next_ones = [&] {
    for (std::size_t i = next++; i < trees.size(); i = next++) {
      std::error_code ignored;
      std::filesystem::remove_all(trees[i], ignored);
    }
  };
  const std::size_t width = std::min({trees.size(), kMostRemovalsAtOnce,
                                      std::max<std::size_t>(std::thread::hardware_concurrency(), 1)});
  std::vector<std::jthread> helpers;
  for (std::size_t i = 1; i < width; ++i) helpers.emplace_back(remove_next_ones);
  remove_next_ones();
}

}  // namespace zd::moves
