#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zd::archive {

// The thumbnail.jpg a sealed package keeps in its own folder, when it is the `version` the catalogue names: it stands
// in for the stored thumbnail when the store's file is missing or torn.
std::optional<std::vector<std::uint8_t>> package_thumbnail(const std::filesystem::path& package_folder,
                                                           std::string_view version);

}  // namespace zd::archive
