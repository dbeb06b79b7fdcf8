/*
 * Tests the key commands end to end through the command fixture. With a scripted key store, the
 * status starts as null and then reports the device's public key as its address. A replacement
 * that is refused answers null, while a confirmed one reports the old and new addresses. A
 * scripted read failure comes back as the keyring error text. A second test checks that the real
 * keyring keeps the key from one command to the next.
 */
#include "commands/keys_commands.h"

#include <gtest/gtest.h>

#include "commands/testing/command_fixture.h"
#include "keys/scripted_key_store.h"

namespace zd {
namespace {

using testing::CommandFixture;

// The three key commands through the dispatcher and the program's own table.
TEST(KeysCommandsTest, AnswerTheKeyAndTheDevice) {
  // The two confirm answers line up with the two replace_signing_key calls below: the refused one
  // answers null and the accepted one gives a replacement.
  CommandFixture fixture({ScriptedAnswer::confirm(false), ScriptedAnswer::confirm(true)});
  EXPECT_EQ(fixture.call("signing_key_status"), "null");

  const auto device = nlohmann::json::parse(fixture.call("desktop_device").value(), nullptr, false);
  ASSERT_TRUE(device.is_object());
  EXPECT_EQ(device["platform"], "linux");
  const std::string address = device["publicKey"];
  // Once desktop_device has answered, the status reports that device's public key as the address,
  // in the protected store.
  EXPECT_EQ(fixture.call("signing_key_status"), R"({"address":")" + address + R"(","store":"protected"})");

  EXPECT_EQ(fixture.call("replace_signing_key"), "null");
  const auto replaced = fixture.call("replace_signing_key").value();
  // The new address is only checked for its 0x prefix, after the previous address.
  EXPECT_TRUE(replaced.starts_with(R"({"previousAddress":")" + address + R"(","address":"0x)")) << replaced;

  // The read of that key is made to fail with code -25291, which shows up at the end of the error
  // text.
  fixture.scripted_key_store().fail(testing::KeyStoreCall::kRead, "proof-signing-key-v2", -25291);
  EXPECT_EQ(fixture.call("signing_key_status").error(),
            "The keyring is not available right now. ZizaroduDava did not create or replace your signing key. (Keyring "
            "error -25291)");
}

TEST(KeysCommandsTest, TheRealKeyringKeepsTheKeyAcrossCommands) {
  CommandFixture fixture({}, testing::KeyStoreKind::kKeyring);
  const auto device = nlohmann::json::parse(fixture.call("desktop_device").value(), nullptr, false);
  ASSERT_TRUE(device.is_object());
  const std::string address = device["publicKey"];
  EXPECT_EQ(fixture.call("signing_key_status"), R"({"address":")" + address + R"(","store":"protected"})");
}

}  // namespace
}  // namespace zd
