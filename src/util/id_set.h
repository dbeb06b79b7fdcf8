#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/mapped_allocator.h"

namespace zd {

// A set of ids small and quick enough to keep for hundreds of thousands of them: an id in the form the program makes
// (a UUID in lowercase hex, hyphenated) as its 16 bytes, any other as its text. Filled in two steps: add() each id,
// then finish() once; lookups, insert() and erase() only on a finished set, or one never added to.
class IdSet {
 public:
  // The 16 bytes as two numbers, most significant first, so that their order is the bytes' order.
  struct Uuid {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    auto operator<=>(const Uuid&) const = default;
  };

  void add(std::string_view id);
  void finish();

  void insert(std::string_view id);
  void erase(std::string_view id);
  bool contains(std::string_view id) const;
  std::size_t size() const { return uuids_.size() + others_.size(); }

 private:
  // Random UUIDs spread evenly over their first 12 bits: the few sorted ones of each such prefix are found at once.
  static constexpr std::size_t kPrefixes = 1 << 12;

  void index_prefixes();

  std::vector<Uuid, MappedAllocator<Uuid>> uuids_;  // sorted once finished
  std::vector<std::uint32_t, MappedAllocator<std::uint32_t>> prefix_starts_;  // kPrefixes + 1, once finished
  std::vector<std::string> others_;
};

}  // namespace zd
