/*
 * Makes new player tokens and looks a token up in the process-wide table, copying the matching
 * entry out inside the table's `with` call.
 */
#include "playback/player_tokens.h"

#include "base/hex.h"
#include "util/uuid.h"

namespace zd {

std::string new_player_token() { return to_hex(new_uuid_v4_bytes()); }

std::optional<ServedFile> find_player_file(std::string_view token) {
  PlayerTokens* tokens = PLAYER_TOKENS.load(std::memory_order_acquire);
  if (tokens == nullptr) return std::nullopt;
  std::optional<ServedFile> found;
  tokens->files.with([&](const auto& files) {
    if (const auto it = files.find(std::string(token)); it != files.end()) found = it->second;
  });
  return found;
}

}  // namespace zd
