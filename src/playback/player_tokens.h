#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/poisonable.h"

namespace zd {

// The files the player serves, by token, and the address its URLs begin with. Paths are kept as registered.
struct PlayerTokens {
  std::string base;
  Poisonable<std::unordered_map<std::string, std::filesystem::path>> files;
};

// Set once the player runs, and from then on for the life of the process; nothing is ever forgotten.
inline std::atomic<PlayerTokens*> PLAYER_TOKENS{nullptr};

// 16 secure random bytes with the bits of a version 4 UUID, as 32 lowercase hexadecimal digits.
std::string new_player_token();

// The path registered under `token`; none when the player does not run, the token is unknown or the table's lock
// is poisoned.
std::optional<std::filesystem::path> find_player_file(std::string_view token);

}  // namespace zd
