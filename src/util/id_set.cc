/*
 * Stores ids in two sorted vectors: the program's UUID spelling as two 64-bit numbers, any other
 * id as text. add() only appends; finish() sorts and deduplicates both and builds prefix_starts_,
 * where each run of UUIDs sharing their first 12 bits begins, so lookups and changes binary-search
 * one run. insert() and erase() shift every later start by one.
 */
#include "util/id_set.h"

#include <algorithm>
#include <array>
#include <optional>

namespace zd {
namespace {

using Uuid = IdSet::Uuid;

// The value of each lowercase hex digit; -1 for any other byte.
constexpr std::array<std::int8_t, 256> kHexValues = [] {
  std::array<std::int8_t, 256> values{};
  // Every byte not a lowercase hex digit maps to -1, whose sign bit uuid_of collects to reject the
  // id.
  values.fill(-1);
  for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<std::int8_t>(digit);
  for (int digit = 0; digit < 6; ++digit) values['a' + digit] = static_cast<std::int8_t>(10 + digit);
  return values;
}();

// Where the 32 digits stand between the hyphens.
constexpr std::array<std::uint8_t, 32> kDigitPlaces = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 17,
                                                       19, 20, 21, 22, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

// Only the one spelling the program makes: any other (upper case, braces) is another id, kept as text. Every listing
// looks up each asset's id: the digits are read without a branch each.
std::optional<Uuid> uuid_of(std::string_view id) {
  // Exactly 8-4-4-4-12 digits.
  if (id.size() != 36 || id[8] != '-' || id[13] != '-' || id[18] != '-' || id[23] != '-') return std::nullopt;
  std::uint64_t halves[2] = {0, 0};
  int any_not_digit = 0;
  for (std::size_t digit = 0; digit < kDigitPlaces.size(); ++digit) {
    const int value = kHexValues[static_cast<unsigned char>(id[kDigitPlaces[digit]])];
    // Only a -1 makes the OR negative, and it stays so.
    any_not_digit |= value;
    // The first 16 digits fill high, the last 16 low; a -1 adds 15, but that id is dropped.
    halves[digit / 16] = halves[digit / 16] << 4 | static_cast<std::uint64_t>(value & 0xF);
  }
  if (any_not_digit < 0) return std::nullopt;
  return Uuid{halves[0], halves[1]};
}

// The first three hex digits: for "0f8fad5b-..." high begins 0x0f8f, giving prefix 0x0f8, 248.
std::size_t prefix_of(const Uuid& uuid) { return static_cast<std::size_t>(uuid.high >> 52); }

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
  // Counts each prefix one slot later, then running sums make entry p the first index of prefix p
  // and entry p + 1 its end: two UUIDs of prefix 0 and one of prefix 1 give 0, 2, 3, 3.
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
  // A set never added to gets its index now, every start zero.
  if (prefix_starts_.empty()) index_prefixes();
  const std::size_t prefix = prefix_of(*uuid);
  const auto end = uuids_.begin() + prefix_starts_[prefix + 1];
  const auto found = std::lower_bound(uuids_.begin() + prefix_starts_[prefix], end, *uuid);
  if (found != end && *found == *uuid) return;
  uuids_.insert(found, *uuid);
  // Each later run now begins one place further on.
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
