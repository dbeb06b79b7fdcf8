/*
 * Tests read_bridge_request, which unwraps {"token":…,"request":…} into one variant alternative: a
 * command, an alert or confirm dialog, or a session storage call. A token that is not the run's
 * key gives "forbidden"; text that is not JSON, a repeated key or a malformed request gives "The
 * request is not valid.". It also tests answer_session_storage against a scripted key store, and
 * the three URI checks.
 */
#include "shell/bridge_request.h"

#include <gtest/gtest.h>

#include "keys/scripted_key_store.h"

namespace zd {
namespace {

using testing::KeyStoreCall;
using testing::ScriptedKeyStore;

constexpr std::string_view kToken = "5f0c6a1e9d2b7c4a8e3f1a6b9c0d2e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d";

// Plain concatenation: `request` must already be JSON text, and `token` goes between quotes
// unescaped.
std::string message(std::string_view token, std::string_view request) {
  return "{\"token\":\"" + std::string(token) + "\",\"request\":" + std::string(request) + "}";
}

TEST(BridgeRequest, ReadsCommandsAndDialogs) {
  auto command = read_bridge_request(message(kToken, R"({"cmd":"set_scan_interval","args":{"hours":6}})"), kToken);
  ASSERT_TRUE(command) << command.error();
  const auto& call = std::get<BridgeCommand>(*command);
  EXPECT_EQ(call.name, "set_scan_interval");
  EXPECT_EQ(call.args, nlohmann::json({{"hours", 6}}));

  // A command without "firstPart" leaves first_part empty rather than zero.
  EXPECT_EQ(call.first_part, std::nullopt);

  auto bare = read_bridge_request(message(kToken, R"({"cmd":"list_local_archive"})"), kToken);
  // A command without "args" still reads as an empty object.
  EXPECT_EQ(std::get<BridgeCommand>(bare.value()).args, nlohmann::json::object());
  auto in_parts = read_bridge_request(message(kToken, R"({"cmd":"list_local_archive","args":{},"firstPart":7})"), kToken);
  EXPECT_EQ(std::get<BridgeCommand>(in_parts.value()).first_part, 7u);

  auto alert = read_bridge_request(message(kToken, R"({"dialog":"alert","message":"Saved."})"), kToken);
  EXPECT_EQ(std::get<BridgeAlert>(alert.value()).message, "Saved.");
  auto confirm = read_bridge_request(message(kToken, R"({"dialog":"confirm","message":"Sure?"})"), kToken);
  EXPECT_EQ(std::get<BridgeConfirm>(confirm.value()).message, "Sure?");

  // Equal keys in different objects are no duplicate.
  auto fields = read_bridge_request(
      message(kToken, R"({"cmd":"update_archive","args":{"key":1,"fields":[{"key":"a","value":"b"},{"key":"c","value":"d"}]}})"),
      kToken);
  // Only success is checked here; a repeated "key" inside one object is refused further down.
  ASSERT_TRUE(fields) << fields.error();
}

TEST(BridgeRequest, RefusesAnythingWithoutTheRunsKey) {
  // A wrong token of the right length, one a character short, an empty one, a missing one, a
  // number and a non-object all get the same answer.
  const std::string wrong(kToken.size(), '0');
  const std::string request = R"({"cmd":"desktop_device","args":{}})";
  for (const std::string& text :
       {message(wrong, request), message(kToken.substr(1), request), message("", request),
        std::string(R"({"request":)") + request + "}", std::string(R"({"token":7,"request":{"cmd":"x"}})"), std::string("[]")}) {
    EXPECT_EQ(read_bridge_request(text, kToken).error(), "forbidden") << text;
  }
  // Even when the run's key is empty too, an empty token is refused.
  EXPECT_EQ(read_bridge_request(message("", request), "").error(), "forbidden");
}

// A NUL byte, a byte order mark or half of a surrogate pair makes the text no JSON, whatever comes before or
// after it; the refusal says so instead of "forbidden".
TEST(BridgeRequest, RefusesATextThatIsNoJson) {
  using namespace std::string_literals;
  const std::string good = message(kToken, R"({"cmd":"desktop_device","args":{}})");
  // The good message passes first, so each refusal below comes from its change alone.
  ASSERT_TRUE(read_bridge_request(good, kToken));
  const std::string nested = std::string(200, '[') + std::string(200, ']');
  for (const std::string& text : {good + "\0"s, good + "\0junk"s, "\0"s + good, "\xEF\xBB\xBF"s + good,
                                  message(kToken, R"({"cmd":"desktop_device","args":{"a":")" + "\0"s + "\"}}"),
                                  message(kToken, R"({"cmd":"desktop_device","args":)" + nested + "}"),
                                  message(kToken, R"({"cmd":"update_archive_tags","args":{"tags":["aa\ud83d"]}})"),
                                  "not json"s, ""s}) {
    EXPECT_EQ(read_bridge_request(text, kToken).error(), "The request is not valid.") << ::testing::PrintToString(text);
  }
}

// A key given twice is refused at any depth, for every command: nlohmann would keep the last of the two, and the
// command's readers would never see the first.
TEST(BridgeRequest, RefusesMalformedRequests) {
  for (const char* request :
       {R"(null)", R"({"cmd":7})", R"({"dialog":"prompt","message":"x"})", R"({"dialog":"alert"})",
        R"({"dialog":"alert","message":1})", R"({"cmd":"desktop_device","cmd":"list_local_archive"})",
        R"({"cmd":"set_scan_interval","args":{"hours":6,"hours":7}})",
        R"({"cmd":"update_archive","args":{"fields":[{"key":"a","value":"b","key":"c"}]}})",
        R"({"cmd":"update_archive","args":{"fields":[{"key":"a","value":"b","\u006bey":"c"}]}})",
        R"({"cmd":"list_local_archive","firstPart":0})", R"({"cmd":"list_local_archive","firstPart":-1})",
        R"({"cmd":"list_local_archive","firstPart":1.5})", R"({"cmd":"list_local_archive","firstPart":"1"})"}) {
    EXPECT_EQ(read_bridge_request(message(kToken, request), kToken).error(), "The request is not valid.") << request;
  }
}

// Only the two names accepted here may be used, the op must be set, get or remove, and set needs a
// string value.
TEST(BridgeRequest, ReadsSessionStorageForTheSessionItemsOnly) {
  auto set = read_bridge_request(
      message(kToken, R"({"sessionStorage":"set","name":"zizarodudava-desktop-auth","value":"{\"a\":1}"})"), kToken);
  ASSERT_TRUE(set) << set.error();
  const auto& write = std::get<BridgeSessionStorage>(*set);
  EXPECT_EQ(write.op, SessionStorageOp::kSet);
  EXPECT_EQ(write.name, "zizarodudava-desktop-auth");
  EXPECT_EQ(write.value, R"({"a":1})");
  auto get = read_bridge_request(
      message(kToken, R"({"sessionStorage":"get","name":"zizarodudava-desktop-auth-user"})"), kToken);
  EXPECT_EQ(std::get<BridgeSessionStorage>(get.value()).op, SessionStorageOp::kGet);
  auto remove = read_bridge_request(
      message(kToken, R"({"sessionStorage":"remove","name":"zizarodudava-desktop-auth"})"), kToken);
  EXPECT_EQ(std::get<BridgeSessionStorage>(remove.value()).op, SessionStorageOp::kRemove);

  for (const char* request : {R"({"sessionStorage":"get","name":"signing-key"})",
                              R"({"sessionStorage":"get","name":"com.quorvane.file"})",
                              R"({"sessionStorage":"get"})", R"({"sessionStorage":"get","name":7})",
                              R"({"sessionStorage":"set","name":"zizarodudava-desktop-auth"})",
                              R"({"sessionStorage":"set","name":"zizarodudava-desktop-auth","value":{}})",
                              R"({"sessionStorage":"list","name":"zizarodudava-desktop-auth"})"}) {
    EXPECT_EQ(read_bridge_request(message(kToken, request), kToken).error(), "The request is not valid.") << request;
  }
}

// Each answer is JSON text for the page: "null" for a missing item, after set and after remove,
// else the stored value as a JSON string.
TEST(BridgeRequest, SessionStorageAnswersWhatThePageReads) {
  ScriptedKeyStore store;
  const std::string name = "zizarodudava-desktop-auth";
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kGet, name, ""}).value(), "null");
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kSet, name, "{\"t\":\"ü\"}"}).value(), "null");
  // The value comes back quoted and escaped, with the non-ASCII character kept as is.
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kGet, name, ""}).value(), R"("{\"t\":\"ü\"}")");
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kRemove, name, ""}).value(), "null");
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kGet, name, ""}).value(), "null");
  // The store's next add for this name fails; the message carries the store's code.
  store.fail(KeyStoreCall::kAdd, name, kKeychainNotAvailable);
  EXPECT_EQ(answer_session_storage(store, {SessionStorageOp::kSet, name, "x"}).error(),
            "The sign-in session could not be kept in the keyring. (Keyring error -25291)");
}

TEST(BridgeRequest, AppPagesAndNavigation) {
  // Only the app scheme with host exactly localhost and a path from "/" on counts as an app page.
  for (const char* uri : {"app://localhost/", "app://localhost/index.html", "app://localhost/home/index.html?x#y"})
    EXPECT_TRUE(is_app_page(uri)) << uri;
  for (const char* uri : {"app://localhost", "app://localhost.evil/", "app://localhostx/", "http://localhost/",
                          "app://other/", "about:blank", ""})
    EXPECT_FALSE(is_app_page(uri)) << uri;
  EXPECT_TRUE(is_allowed_navigation("app://localhost/index.html"));
  EXPECT_TRUE(is_allowed_navigation("about:blank"));
  EXPECT_TRUE(is_allowed_navigation("about:srcdoc"));
  // Only app pages and the two about: pages exactly are allowed; about:blank with a fragment is
  // not.
  for (const char* uri : {"http://127.0.0.1:47631/p/x", "file:///etc/passwd", "data:text/html,x", "about:blank#x"})
    EXPECT_FALSE(is_allowed_navigation(uri)) << uri;
  EXPECT_TRUE(is_player_file("http://127.0.0.1:47631/p/0123"));
  for (const char* uri : {"http://127.0.0.1:47631/health", "http://127.0.0.1:47631", "http://127.0.0.1:476310/p/x",
                          "http://127.0.0.1:4763/p/x", "https://127.0.0.1:47631/p/x", "app://localhost/p/x"})
    EXPECT_FALSE(is_player_file(uri)) << uri;
}

}  // namespace
}  // namespace zd
