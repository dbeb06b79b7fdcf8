#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zd::archive {

// The thumbnail of generation `generation` of an asset in the kill test: about 10 KB, different for each pair.
inline std::vector<std::uint8_t> test_thumbnail(std::string_view asset_id, int generation) {
  std::vector<std::uint8_t> bytes{0xFF, 0xD8};
  for (int i = 0; i < 250; ++i) {
    bytes.insert(bytes.end(), asset_id.begin(), asset_id.end());
    bytes.insert(bytes.end(), 40 - asset_id.size() % 40, static_cast<std::uint8_t>('0' + generation));
  }
  return bytes;
}

}  // namespace zd::archive
