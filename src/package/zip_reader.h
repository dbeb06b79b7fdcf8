#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

namespace zd {

enum class ZipReadFailure {
  kMissing,   // not a zip, no entry of that name, or damaged data (a CRC-32 that does not match included)
  kTooLarge,  // the entry's data would exceed the bound
};

// The data of the entry whose name equals `name` exactly; stored and deflated entries are read, and no more
// than `max_bytes` are ever inflated.
std::expected<std::vector<std::uint8_t>, ZipReadFailure> read_zip_entry(std::span<const std::uint8_t> zip,
                                                                        std::string_view name, std::size_t max_bytes);

}  // namespace zd
