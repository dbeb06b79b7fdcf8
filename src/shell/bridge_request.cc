/*
 * Reads the JSON messages pages post to the native side and carries out their session storage
 * requests. read_bridge_request parses with a callback that notes repeated keys, checks the token
 * before anything else in the message counts, then picks the request kind by which member the
 * request object has. "cmd" is tried first, then "sessionStorage", then "dialog" together with
 * "message". answer_session_storage maps the three session storage operations onto the keyring
 * item functions and renders the answer as JSON text.
 */
#include "shell/bridge_request.h"

#include <openssl/crypto.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json_parse.h"
#include "json/json_reader.h"
#include "keys/session_items.h"
#include "playback/player_format.h"

namespace zd {
namespace {

// Once the lengths match, the bytes are compared with CRYPTO_memcmp, whose time does not depend on
// where they differ. An empty token never matches, so a run without a token refuses every message.
bool same_token(const nlohmann::json& given, std::string_view token) {
  if (!given.is_string()) return false;
  const auto& text = given.get_ref<const std::string&>();
  return !token.empty() && text.size() == token.size() && CRYPTO_memcmp(text.data(), token.data(), token.size()) == 0;
}

// Returns null when the key is absent; find on a value that is not an object returns end, so that
// also gives null.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Result<BridgeRequest> read_session_storage(const nlohmann::json& request, const nlohmann::json& op) {
  const nlohmann::json* name = member(request, "name");
  if (name == nullptr || !name->is_string() || !is_session_item_name(name->get_ref<const std::string&>()))
    return fail(std::string(kInvalidRequestText));
  // The name is checked against the session item names before the operation is read, so a bad name
  // is refused for every op.
  BridgeSessionStorage storage{.name = name->get<std::string>()};
  if (op == "get") {
    storage.op = SessionStorageOp::kGet;
  } else if (op == "remove") {
    storage.op = SessionStorageOp::kRemove;
  } else if (const nlohmann::json* value = member(request, "value"); op == "set" && value && value->is_string()) {
    storage.op = SessionStorageOp::kSet;
    storage.value = value->get<std::string>();
  } else {
    return fail(std::string(kInvalidRequestText));
  }
  return storage;
}

// nlohmann keeps the last of two equal keys in an object, so a reader of the value could never refuse the first.
// Every request that gives a key twice, at any depth, is refused here instead, whatever its command.
class DuplicateKeys {
 public:
  // The callback always returns true, so every element is kept. open_ holds one key set per object
  // being read; arrays push none, so a key event always belongs to the innermost open object.
  nlohmann::json::parser_callback_t watcher() {
    return [this](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
      using Event = nlohmann::json::parse_event_t;
      if (event == Event::object_start) open_.emplace_back();
      if (event == Event::object_end) open_.pop_back();
      // Only a flag is set and parsing goes on, so the duplicate can be reported after the token
      // check.
      if (event == Event::key && !open_.back().insert(parsed.get<std::string>()).second) found_ = true;
      return true;
    };
  }
  bool found() const { return found_; }

 private:
  std::vector<std::set<std::string>> open_;  // the keys of each object being read, innermost last
  bool found_ = false;
};

bool is_below(std::string_view uri, std::string_view origin) {
  return uri.starts_with(origin) && uri.size() > origin.size() && uri[origin.size()] == '/';
}

}  // namespace

bool is_app_page(std::string_view uri) { return is_below(uri, kAppOrigin) || is_below(uri, kPagesOrigin); }

bool is_allowed_navigation(std::string_view uri) {
  return is_app_page(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

bool is_player_file(std::string_view uri) {
  return uri.starts_with(player::kOrigin) && uri.substr(player::kOrigin.size()).starts_with(player::kFilePrefix);
}

Result<BridgeRequest> read_bridge_request(std::string_view text, std::string_view token) {
  DuplicateKeys duplicates;
  // Nesting is limited to json::kMaxNesting, and the duplicate watcher sees every event while the
  // text is parsed.
  std::optional<nlohmann::json> parsed = parse_json(text, json::kMaxNesting, duplicates.watcher());
  // Said plainly, so a page that sent text the reader refuses (half of a surrogate pair, say) shows why.
  if (!parsed) return fail(std::string(kInvalidRequestText));
  // A message that is not an object cannot carry a token, so it is answered as forbidden.
  if (!parsed->is_object()) return fail(std::string(kForbiddenText));
  nlohmann::json& message = *parsed;
  const nlohmann::json* given = member(message, "token");
  if (given == nullptr || !same_token(*given, token)) return fail(std::string(kForbiddenText));
  // Duplicates are refused only after the token matched, so a message without the token is always
  // answered forbidden.
  if (duplicates.found()) return fail(std::string(kInvalidRequestText));

  // The non-const operator[] is reached only when contains is true, so no "request" member is
  // inserted.
  nlohmann::json* request = message.contains("request") ? &message["request"] : nullptr;
  if (request == nullptr || !request->is_object()) return fail(std::string(kInvalidRequestText));
  // A string "cmd" wins over any other member of the request.
  if (const nlohmann::json* name = member(*request, "cmd"); name != nullptr && name->is_string()) {
    BridgeCommand command{.name = name->get<std::string>()};
    if (const nlohmann::json* number = member(*request, "firstPart")) {
      // firstPart must be a positive unsigned integer; 0, negative numbers, fractions and strings
      // are all refused.
      if (!number->is_number_unsigned() || number->get<std::uint64_t>() == 0) return fail(std::string(kInvalidRequestText));
      command.first_part = number->get<std::uint64_t>();
    }
    // args is moved out of the parsed message and not checked further; when absent it becomes an
    // empty object.
    command.args = request->contains("args") ? std::move((*request)["args"]) : nlohmann::json::object();
    return command;
  }
  if (const nlohmann::json* op = member(*request, "sessionStorage")) return read_session_storage(*request, *op);
  const nlohmann::json* dialog = member(*request, "dialog");
  const nlohmann::json* shown = member(*request, "message");
  if (dialog != nullptr && shown != nullptr && shown->is_string()) {
    // A dialog other than "alert" or "confirm" falls through to the invalid-request refusal.
    if (*dialog == "alert") return BridgeAlert{shown->get<std::string>()};
    if (*dialog == "confirm") return BridgeConfirm{shown->get<std::string>()};
  }
  return fail(std::string(kInvalidRequestText));
}

Result<std::string> answer_session_storage(KeyStore& store, const BridgeSessionStorage& request) {
  switch (request.op) {
    case SessionStorageOp::kGet: {
      auto value = read_session_item(store, request.name);
      if (!value) return fail(std::move(value.error()));
      // The stored text is dumped as a JSON string, with invalid UTF-8 replaced rather than
      // throwing; for example, abc becomes "abc" in quotes. A missing item answers null.
      return value->has_value() ? nlohmann::json(**value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                                : std::string("null");
    }
    case SessionStorageOp::kSet:
      if (auto written = write_session_item(store, request.name, request.value); !written) return fail(written.error());
      return std::string("null");
    case SessionStorageOp::kRemove:
      if (auto removed = remove_session_item(store, request.name); !removed) return fail(removed.error());
      return std::string("null");
  }
  // Reached only for an op value outside the enum's three values.
  return fail(std::string(kInvalidRequestText));
}

}  // namespace zd
