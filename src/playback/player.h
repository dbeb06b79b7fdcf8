#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "base/poisonable.h"
#include "base/result.h"

namespace zd {

// Serialises starting the player; it guards no data of its own.
inline Poisonable<std::monostate> PLAYER_STATE;

// Starts the player on 127.0.0.1:`port` unless it already runs: a listener and the thread "playback" that accepts
// on it. The program always asks for 47631; tests and benchmarks may ask for 0, a free port. Fails with "The player
// could not start: {}" (an address in use included: the program runs once, so whoever holds the port is a
// stranger) or "The player is busy.".
Status start_player(std::uint16_t port);

// A URL for the file, served for the life of the process under a new token as an asset of `media_kind` (see
// served_mime_type); starts the player on 47631 if needed.
Result<std::string> player_url(const std::filesystem::path& file, std::string_view media_kind);

}  // namespace zd
