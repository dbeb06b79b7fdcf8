#include "util/id_set.h"

#include <algorithm>
#include <optional>

namespace zd {
namespace {

using Uuid = std::array<std::uint8_t, 16>;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only the one spelling the program makes: any other (upper case, braces) is another id, kept as text.
std::optional<Uuid> uuid_of(std::string_view id) {
  if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[18] != '-' || id[23] != '-') return std::nullopt;
  Uuid bytes{};
  std::size_t filled = 0;
  for (std::size_t at = 0; at < id.size(); ++at) {
    if (at == 8 || at == 13 || at == 18 || at == 23) continue;
    const int digit = hex_digit(id[at]);
    if (digit < 0) return std::nullopt;
    bytes[filled / 2] = static_cast<std::uint8_t>(bytes[filled / 2] << 4 | digit);
    ++filled;
  }
  return bytes;
}

std::size_t prefix_of(const Uuid& uuid) { return std::size_t{uuid[0]} << 4 | uuid[1] >> 4; }

template <typename Keys>
void sort_once(Keys& keys) {
  std::ranges::sort(keys);
  const auto repeats = std::ranges::unique(keys);
  keys.erase(repeats.begin(), repeats.end());
  keys.shrink_to_fit();
}

}  // namespace

void IdSet::add(std::string_view id) {
  if (const auto uuid = uuid_of(id)) uuids_.push_back(*uuid);
  else others_.emplace_back(id);
}

void IdSet::finish() {
  sort_once(uuids_);
  sort_once(others_);
  index_prefixes();
}

void IdSet::index_prefixes() {
  prefix_starts_.assign(kPrefixes + 1, 0);
  for (const Uuid& uuid : uuids_) ++prefix_starts_[prefix_of(uuid) + 1];
  for (std::size_t prefix = 0; prefix < kPrefixes; ++prefix) prefix_starts_[prefix + 1] += prefix_starts_[prefix];
}

void IdSet::insert(std::string_view id) {
  const auto uuid = uuid_of(id);
  if (!uuid) {
    const auto found = std::ranges::lower_bound(others_, id);
    if (found == others_.end() || *found != id) others_.emplace(found, id);
    return;
  }
  if (prefix_starts_.empty()) index_prefixes();
  const std::size_t prefix = prefix_of(*uuid);
  const auto end = uuids_.begin() + prefix_starts_[prefix + 1];
  const auto found = std::lower_bound(uuids_.begin() + prefix_starts_[prefix], end, *uuid);
  if (found != end && *found == *uuid) return;
  uuids_.insert(found, *uuid);
  for (std::size_t later = prefix + 1; later <= kPrefixes; ++later) ++prefix_starts_[later];
}

void IdSet::erase(std::string_view id) {
  const auto uuid = uuid_of(id);
  if (!uuid) {
    const auto found = std::ranges::lower_bound(others_, id);
    if (found != others_.end() && *found == id) others_.erase(found);
    return;
  }
  if (prefix_starts_.empty()) return;
  const std::size_t prefix = prefix_of(*uuid);
  const auto end = uuids_.begin() + prefix_starts_[prefix + 1];
  const auto found = std::lower_bound(uuids_.begin() + prefix_starts_[prefix], end, *uuid);
  if (found == end || *found != *uuid) return;
  uuids_.erase(found);
  for (std::size_t later = prefix + 1; later <= kPrefixes; ++later) --prefix_starts_[later];
}

bool IdSet::contains(std::string_view id) const {
  const auto uuid = uuid_of(id);
  if (!uuid) return std::ranges::binary_search(others_, id);
  if (prefix_starts_.empty()) return false;
  const std::size_t prefix = prefix_of(*uuid);
  return std::binary_search(uuids_.begin() + prefix_starts_[prefix], uuids_.begin() + prefix_starts_[prefix + 1], *uuid);
}

}  // namespace zd
