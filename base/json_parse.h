#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zd {

// Parses one JSON text that came from outside the program (a file, a package entry, a page). Nothing when it
// is not JSON or nests deeper than `max_depth`. A leading byte order mark and a raw NUL byte are no part of a
// JSON text, though nlohmann on its own skips the one and stops at the other, reading only what came before.
// `callback` hears every parse event, as nlohmann's own parser callback does.
std::optional<nlohmann::json> parse_json(std::span<const std::uint8_t> text, std::size_t max_depth,
                                         const nlohmann::json::parser_callback_t& callback = nullptr);
std::optional<nlohmann::json> parse_json(std::string_view text, std::size_t max_depth,
                                         const nlohmann::json::parser_callback_t& callback = nullptr);

// Whether the text holds more than `most` values (arrays, objects and scalars together), counted as they are read:
// the read stops at the first past `most`, so that a text of many small values is never built, nor read to its end.
// A text that is not JSON holds as many as were read before its fault.
bool holds_more_values_than(std::string_view text, std::size_t most);

}  // namespace zd
