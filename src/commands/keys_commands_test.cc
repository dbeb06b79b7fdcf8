#include "commands/keys_commands.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "access/read_allow_list.h"
#include "base/testing/temp_dir.h"
#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/event_sink.h"
#include "platform/scripted_dialogs.h"

namespace zd {
namespace {

class NoEvents : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// The three key commands through the dispatcher and the program's own table.
class KeysCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1), 0); }

  Result<std::string> call(std::string name) {
    std::promise<Result<std::string>> answer;
    auto future = answer.get_future();
    CommandRequest request{std::move(name), nlohmann::json::object(),
                           [&answer](Result<std::string> result) { answer.set_value(std::move(result)); }};
    EXPECT_TRUE(dispatch_command(request, runtime_));
    return future.get();
  }

  testing::TempDir data_home_;
  ReadAllowList allow_list_;
  TransferState transfer_state_;
  ScriptedDialogs dialogs_{{ScriptedAnswer::confirm(false), ScriptedAnswer::confirm(true)}};
  NoEvents events_;
  testing::ScriptedKeyStore key_store_;
  App app_{allow_list_, transfer_state_, dialogs_, events_, key_store_};
  TaskPool workers_{1};
  TaskPool blocking_{2};
  CommandRuntime runtime_{app_, command_table(), workers_, blocking_};
};

TEST_F(KeysCommandsTest, AnswerTheKeyAndTheDevice) {
  EXPECT_EQ(call("signing_key_status"), "null");

  const auto device = nlohmann::json::parse(call("desktop_device").value(), nullptr, false);
  ASSERT_TRUE(device.is_object());
  EXPECT_EQ(device["platform"], "linux");
  const std::string address = device["publicKey"];
  EXPECT_EQ(call("signing_key_status"), R"({"address":")" + address + R"(","store":"protected"})");

  EXPECT_EQ(call("replace_signing_key"), "null");
  const auto replaced = call("replace_signing_key").value();
  EXPECT_TRUE(replaced.starts_with(R"({"previousAddress":")" + address + R"(","address":"0x)")) << replaced;

  key_store_.fail(testing::KeyStoreCall::kRead, "proof-signing-key-v2", -25291);
  EXPECT_EQ(call("signing_key_status").error(),
            "The keyring is not available right now. ZizaroduDava did not create or replace your signing key. (Keyring "
            "error -25291)");
}

}  // namespace
}  // namespace zd
