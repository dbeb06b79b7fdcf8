#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd {

// The pages' own address: the bridge answers only requests made while the view shows it, and the view
// navigates nowhere else.
inline constexpr std::string_view kAppOrigin = "app://localhost";
// Where the window loads the pages from: a development build made with ZD_DEV_SERVER takes them from the
// page build's development server, which then counts as the app's origin as well.
#ifdef ZD_DEV_SERVER
inline constexpr std::string_view kPagesOrigin = "http://127.0.0.1:3000";
#else
inline constexpr std::string_view kPagesOrigin = kAppOrigin;
#endif

// True for an address of the pages: "app://localhost/" (or the development server's) and anything below it.
bool is_app_page(std::string_view uri);

// Where the view may go: the app's pages, and the empty documents a page makes for its own frames.
bool is_allowed_navigation(std::string_view uri);

// A file the program's player serves: pages frame these, the window itself never shows one.
bool is_player_file(std::string_view uri);

struct BridgeCommand {
  std::string name{};
  nlohmann::json args{};
  // The page's number for the answer's first part, when it asked for one.
  std::optional<std::uint64_t> first_part{};
};

// window.alert and window.confirm of the pages.
struct BridgeAlert {
  std::string message{};
};
struct BridgeConfirm {
  std::string message{};
};

// The pages' backend session in the keyring: one of the session item names only.
enum class SessionStorageOp { kGet, kSet, kRemove };
struct BridgeSessionStorage {
  SessionStorageOp op{};
  std::string name{};
  std::string value{};
};

using BridgeRequest = std::variant<BridgeCommand, BridgeAlert, BridgeConfirm, BridgeSessionStorage>;

inline constexpr std::string_view kForbiddenText = "forbidden";
inline constexpr std::string_view kInvalidRequestText = "The request is not valid.";

// Reads the JSON text a page posted: {"token": t, "request": {"cmd": name, "args": {...}}} (with "firstPart": n, a
// whole number from 1, when the page asks for the answer's first part) or
// {"token": t, "request": {"dialog": "alert"|"confirm", "message": text}} or
// {"token": t, "request": {"sessionStorage": "get"|"set"|"remove", "name": n, "value": text (set only)}}. Anything without this run's token
// is refused with kForbiddenText; a text that is no JSON, or a malformed request, with kInvalidRequestText.
Result<BridgeRequest> read_bridge_request(std::string_view text, std::string_view token);

// Carries out a session storage request on the keyring (blocking: never on the window system's thread). The
// answer is the JSON text the page receives: the stored text or null for "get", null for the others.
Result<std::string> answer_session_storage(KeyStore& store, const BridgeSessionStorage& request);

}  // namespace zd
