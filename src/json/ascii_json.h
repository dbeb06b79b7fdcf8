#pragma once

#include <functional>
#include <string_view>

namespace zd {

// Hands `emit`, in order, the pieces of the same JSON value written in ASCII alone: every other character as a
// \u escape (a surrogate pair beyond U+FFFF), which is valid because JSON text holds such characters only inside
// strings. Bytes that are not UTF-8 become U+FFFD. Long ASCII runs come as views into `text`, never copied.
void write_ascii_json(std::string_view text, const std::function<void(std::string_view)>& emit);

}  // namespace zd
