#pragma once

#include <string_view>

namespace zd {

// 1 to 64 ASCII letters, digits, '-' or '_': the only ids allowed to name a folder or look up a record.
bool is_safe_id(std::string_view id);

}  // namespace zd
