/*
 * Exercises desktop_device against a scripted key store, with XDG_DATA_HOME pointed at a temporary
 * folder. It covers creation on first run and reuse afterwards, which id file contents are kept or
 * replaced, concurrent first calls to install_id, and how file system and key store failures
 * surface as error texts.
 */
#include "keys/device_identity.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "base/testing/temp_dir.h"
#include "keys/install_id.h"
#include "keys/scripted_key_store.h"
#include "keys/signing_key_replacement.h"

namespace zd {
namespace {

class DeviceIdentityTest : public ::testing::Test {
 protected:
  // Set before each test, so the app data folder resolves inside data_home_ and no real user
  // folder is touched.
  void SetUp() override { ASSERT_EQ(setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1), 0); }
  std::filesystem::path id_file() const { return data_home_ / "com.quorvane.file" / "install-id.txt"; }

  testing::ScriptedKeyStore store_;
  testing::TempDir data_home_;
};

TEST_F(DeviceIdentityTest, FirstCallMakesTheIdAndTheSigningKey) {
  EXPECT_EQ(signing_key_status(store_), std::nullopt);
  const auto identity = desktop_device(store_);
  ASSERT_TRUE(identity) << identity.error();
  // The new id has the shape of a version-4 UUID.
  EXPECT_TRUE(std::regex_match(identity->install_id,
                               std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
  EXPECT_EQ(testing::read_file(id_file()), identity->install_id);
  EXPECT_EQ(identity->platform, "linux");
  EXPECT_EQ(identity->app_version, "0.1.5");
  // 42 characters: the "0x" prefix and 40 more.
  EXPECT_EQ(identity->public_key.size(), 42u);
  EXPECT_TRUE(identity->public_key.starts_with("0x"));
  EXPECT_EQ(signing_key_status(store_).value()->address, identity->public_key);

  // An unchanged write time shows that the second call read the file rather than rewriting it.
  const auto modified = std::filesystem::last_write_time(id_file());
  const auto again = desktop_device(store_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->install_id, identity->install_id);
  EXPECT_EQ(again->public_key, identity->public_key);
  EXPECT_EQ(std::filesystem::last_write_time(id_file()), modified);
}

// Surrounding white space is trimmed. Ids of fewer than 8 characters, the row of high bytes, and
// files over 4096 bytes are all replaced.
TEST_F(DeviceIdentityTest, ReadsAUsableIdAndReplacesAShortOne) {
  const struct {
    std::string content;
    std::string answered;  // empty: replaced by a new UUID
  } cases[] = {
      {"abcdefghijkl\n", "abcdefghijkl"},
      {" \t12345678\r\n", "12345678"},
      {"abc", ""},
      {"  1234567 \n", ""},
      {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8", ""},
      {std::string(4097, 'a'), ""},  // longer than an id file is read
  };
  for (const auto& c : cases) {
    testing::write_file(id_file(), c.content);
    const auto identity = desktop_device(store_);
    ASSERT_TRUE(identity) << identity.error();
    if (c.answered.empty()) {
      EXPECT_EQ(identity->install_id.size(), 36u);
      EXPECT_EQ(testing::read_file(id_file()), identity->install_id);
    } else {
      EXPECT_EQ(identity->install_id, c.answered);
      // A kept id leaves the file untouched, white space included.
      EXPECT_EQ(testing::read_file(id_file()), c.content);
    }
  }
}

TEST_F(DeviceIdentityTest, ConcurrentFirstCallsAnswerOneId) {
  ASSERT_TRUE(std::filesystem::create_directories(id_file().parent_path()));
  std::string ids[4];
  std::vector<std::thread> threads;
  // Four threads race install_id on an empty folder, and each must answer the id left in the file.
  for (auto& id : ids) threads.emplace_back([this, &id] { id = install_id(id_file().parent_path()).value(); });
  for (auto& thread : threads) thread.join();
  for (const auto& id : ids) EXPECT_EQ(id, ids[0]);
  EXPECT_EQ(testing::read_file(id_file()), ids[0]);
}

TEST_F(DeviceIdentityTest, FailuresEndTheCommandWithTheirText) {
  std::filesystem::create_directories(id_file());  // a folder where the id file should be
  // A folder in place of the id file fails the whole call with the OS error text.
  EXPECT_EQ(desktop_device(store_).error(), "Is a directory (os error 21)");
  std::filesystem::remove(id_file());

  // A FIFO is neither read nor written: both would wait for the other end.
  ASSERT_EQ(mkfifo(id_file().c_str(), 0600), 0);
  EXPECT_EQ(desktop_device(store_).error(), "No such device or address (os error 6)");
  std::filesystem::remove(id_file());
  // A link to a device is not read: the new id goes where the link points.
  std::filesystem::create_symlink("/dev/zero", id_file());
  // A link to a device is not read, so a fresh 36-character id is answered.
  EXPECT_EQ(desktop_device(store_).value().install_id.size(), 36u);
  std::filesystem::remove(id_file());

  // The key store read fails only after the id step has run.
  store_.fail(testing::KeyStoreCall::kRead, "proof-signing-key-v2", -25293);
  const auto identity = desktop_device(store_);
  EXPECT_TRUE(identity.error().starts_with("Keyring access was denied."));
  // The id file is made before the signing key is reached, so it stays after a key failure.
  EXPECT_TRUE(std::filesystem::exists(id_file()));
}

}  // namespace
}  // namespace zd
