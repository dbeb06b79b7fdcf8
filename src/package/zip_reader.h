#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zd {

// The data of the entry whose name equals `name` exactly; stored and deflated entries are read, and no more
// than `max_bytes` are ever inflated. Nothing when the bytes are not a zip, there is no entry of that name, its
// data are damaged (a CRC-32 that does not match included) or would exceed the bound.
std::optional<std::vector<std::uint8_t>> read_zip_entry(std::span<const std::uint8_t> zip, std::string_view name,
                                                        std::size_t max_bytes);

}  // namespace zd
