/*
 * Builds a copy of the catalogue that holds only the assets the page shows first, and writes it
 * with answer_json.
 */
#include "archive/first_screen.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "archive/record_writer.h"

namespace zd::archive {

std::optional<std::string> first_screen_answer(const ArchiveIndex& index) {
  const std::vector<Asset>& assets = index.assets;
  if (assets.size() < kFirstPartFromAssets) return std::nullopt;
  std::vector<std::uint32_t> order(assets.size());
  std::iota(order.begin(), order.end(), 0u);
  // The greater sealed_at text comes first and ties fall back to catalogue index, which gives a
  // strict order, so the chosen set is fixed.
  const auto shown_before = [&assets](std::uint32_t a, std::uint32_t b) {
    const int newer = assets[a].sealed_at.compare(assets[b].sealed_at);
    return newer != 0 ? newer > 0 : a < b;
  };
  const auto first = order.begin() + static_cast<std::ptrdiff_t>(std::min(kFirstScreenAssets, order.size()));
  std::ranges::partial_sort(order.begin(), first, order.end(), shown_before);
  // Puts the chosen indices back in catalogue order; e.g. with the 200 newest at indices 1800–1999
  // and the rest tied, this gives 0–299 then 1800–1999.
  std::sort(order.begin(), first);

  ArchiveIndex part{.version = index.version,
                    .libraries = index.libraries,
                    .collections = index.collections,
                    .archives = index.archives,
                    .assets = {}};
  part.assets.reserve(static_cast<std::size_t>(first - order.begin()));
  for (auto at = order.begin(); at != first; ++at) part.assets.push_back(assets[*at]);
  return answer_json(part);
}

}  // namespace zd::archive
