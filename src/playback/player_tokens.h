#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/poisonable.h"

namespace zd {

// A file the player serves: its path as registered, and the media kind of the asset it is served as.
struct ServedFile {
  std::filesystem::path path;
  std::string media_kind;
};

// The files the player serves, by token, and the address its URLs begin with.
struct PlayerTokens {
  std::string base;
  Poisonable<std::unordered_map<std::string, ServedFile>> files;
};

// Set once the player runs, and from then on for the life of the process; nothing is ever forgotten.
inline std::atomic<PlayerTokens*> PLAYER_TOKENS{nullptr};

// 16 secure random bytes with the bits of a version 4 UUID, as 32 lowercase hexadecimal digits.
std::string new_player_token();

// The file registered under `token`; none when the player does not run, the token is unknown or the table's lock
// is poisoned.
std::optional<ServedFile> find_player_file(std::string_view token);

}  // namespace zd
