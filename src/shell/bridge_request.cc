#include "shell/bridge_request.h"

#include <openssl/crypto.h>

#include <optional>

#include "base/json_parse.h"
#include "json/json_reader.h"

namespace zd {
namespace {

bool same_token(const nlohmann::json& given, std::string_view token) {
  if (!given.is_string()) return false;
  const auto& text = given.get_ref<const std::string&>();
  return !token.empty() && text.size() == token.size() && CRYPTO_memcmp(text.data(), token.data(), token.size()) == 0;
}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool is_app_page(std::string_view uri) {
  return uri.starts_with(kAppOrigin) && uri.size() > kAppOrigin.size() && uri[kAppOrigin.size()] == '/';
}

bool is_allowed_navigation(std::string_view uri) {
  return is_app_page(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

Result<BridgeRequest> read_bridge_request(std::string_view text, std::string_view token) {
  std::optional<nlohmann::json> parsed = parse_json(text, json::kMaxNesting);
  if (!parsed || !parsed->is_object()) return fail(std::string(kForbiddenText));
  nlohmann::json& message = *parsed;
  const nlohmann::json* given = member(message, "token");
  if (given == nullptr || !same_token(*given, token)) return fail(std::string(kForbiddenText));

  nlohmann::json* request = message.contains("request") ? &message["request"] : nullptr;
  if (request == nullptr || !request->is_object()) return fail("The request is not valid.");
  if (const nlohmann::json* name = member(*request, "cmd"); name != nullptr && name->is_string()) {
    nlohmann::json args = request->contains("args") ? std::move((*request)["args"]) : nlohmann::json::object();
    return BridgeCommand{name->get<std::string>(), std::move(args)};
  }
  const nlohmann::json* dialog = member(*request, "dialog");
  const nlohmann::json* shown = member(*request, "message");
  if (dialog != nullptr && shown != nullptr && shown->is_string()) {
    if (*dialog == "alert") return BridgeAlert{shown->get<std::string>()};
    if (*dialog == "confirm") return BridgeConfirm{shown->get<std::string>()};
  }
  return fail("The request is not valid.");
}

}  // namespace zd
