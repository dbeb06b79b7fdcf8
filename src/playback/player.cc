/*
 * Starts the loopback player once and hands out URLs for files. start_player serialises on
 * PLAYER_STATE and starts only while PLAYER_TOKENS is still null. start_accepting binds the
 * listener, hands it to a detached accept thread, and only then publishes the base URL and an
 * empty file table. player_url starts the player if needed and registers the file under a fresh
 * token.
 */
#include "playback/player.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "base/system_error.h"
#include "playback/accept_loop.h"
#include "playback/player_format.h"
#include "playback/player_listener.h"
#include "playback/player_tokens.h"

namespace zd {
namespace {

std::string could_not_start(std::string_view reason) {
  return std::string(player::kCouldNotStart) + std::string(reason);
}

Status start_accepting(std::uint16_t port) {
  auto listener = listen_on_loopback(port);
  if (!listener) return fail(could_not_start(listener.error()));
  try {
    std::thread([socket = std::move(listener->socket)]() mutable {
      pthread_setname_np(pthread_self(), "playback");
      player_accept_loop(std::move(socket));
    }).detach();
  } catch (const std::system_error& error) {
    // The listener went with the thread's closure and is closed.
    return fail(could_not_start(system_error_text(error.code())));
  }
  // The port comes from the listener, so asking for port 0 still yields a usable URL.
  const std::string base = "http://" + std::string(player::kHost) + ":" + std::to_string(listener->port);
  // A failed start returns before this store and leaves PLAYER_TOKENS null, so the next call tries
  // again; the release store pairs with the acquire loads in this file.
  PLAYER_TOKENS.store(new PlayerTokens{base, {}}, std::memory_order_release);
  return {};
}

}  // namespace

Status start_player(std::uint16_t port) {
  Status started;
  const bool usable = PLAYER_STATE.with([&](std::monostate&) {
    if (PLAYER_TOKENS.load(std::memory_order_acquire) == nullptr) started = start_accepting(port);
  });
  if (!usable) return fail(std::string(player::kBusy));
  return started;
}

Result<std::string> player_url(const std::filesystem::path& file, std::string_view media_kind) {
  if (auto started = start_player(player::kPort); !started) return fail(started.error());
  PlayerTokens& tokens = *PLAYER_TOKENS.load(std::memory_order_acquire);
  const std::string token = new_player_token();
  if (!tokens.files.with([&](auto& files) { files.insert_or_assign(token, ServedFile{file, std::string(media_kind)}); })) {
    return fail(std::string(player::kBusy));
  }
  return tokens.base + std::string(player::kFilePrefix) + token;
}

}  // namespace zd
