/*
 * Names and version string the program identifies itself by, shared by other files.
 */
#pragma once

#include <string_view>

namespace zd {

inline constexpr std::string_view kProductName = "ZizaroduDava";
inline constexpr std::string_view kBundleId = "com.quorvane.file";
inline constexpr std::string_view kAppVersion = "0.1.5";

}  // namespace zd
