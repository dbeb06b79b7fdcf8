/*
 * Tests the wrap key's read-or-create behaviour against a scripted key store. Also tests
 * original.key: the round trip, the size bound, refusal of damaged or non-regular files, and that
 * failed writes leave the earlier file readable. The scripted store counts calls per account and
 * can fail a chosen call or run a hook before each.
 */
#include "keys/original_key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/testing/temp_dir.h"
#include "keys/gcm.h"
#include "keys/keychain.h"
#include "keys/original_key_format.h"
#include "keys/original_wrap_key.h"
#include "keys/scripted_key_store.h"

namespace zd {
namespace {

using testing::KeyStoreCall;
using testing::ScriptedKeyStore;
using testing::TempDir;

// The account the wrap key is stored under, the same one original_wrap_key uses.
constexpr char kAccount[] = "archive-original-key-v1";

std::vector<std::uint8_t> wrap_key_of(std::uint8_t fill) { return std::vector<std::uint8_t>(32, fill); }

TEST(OriginalWrapKey, IsMadeOnceAndThenRead) {
  ScriptedKeyStore store;
  // The first use finds no item, so a fresh key is made and added with its label.
  const auto first = original_wrap_key(store);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->size(), 32u);
  const auto item = store.item(kAccount);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->data, *first);
  EXPECT_EQ(item->label, "ZizaroduDava original wrap key");

  // A second use reads the stored key back, and the add count stays at one.
  EXPECT_EQ(original_wrap_key(store), *first);
  EXPECT_EQ(store.count(KeyStoreCall::kAdd, kAccount), 1);
}

TEST(OriginalWrapKey, RefusesAnItemOfAnotherLengthAndKeepsIt) {
  for (const std::size_t length : {31u, 33u}) {
    ScriptedKeyStore store;
    store.put(kAccount, std::vector<std::uint8_t>(length, 1));
    EXPECT_EQ(original_wrap_key(store).error(), "The original-wrap key in the keyring is not valid.");
    TempDir dir;
    // Writing fails with the same text, because it fetches the wrap key before sealing.
    EXPECT_EQ(write_original_key(store, dir.path(), "unlock").error(),
              "The original-wrap key in the keyring is not valid.");
    EXPECT_EQ(store.item(kAccount)->data, std::vector<std::uint8_t>(length, 1));
    // Neither add nor update was tried, so the bad item is kept, not replaced.
    EXPECT_EQ(store.count(KeyStoreCall::kAdd, kAccount) + store.count(KeyStoreCall::kUpdate, kAccount), 0);
  }
}

TEST(OriginalWrapKey, FailuresLeaveTheStoreWithoutAKey) {
  {
    ScriptedKeyStore store;
    // A locked keyring is a read failure other than not-found, so its sentence is returned and no
    // key is created.
    store.fail(KeyStoreCall::kRead, kAccount, kKeychainInteractionNotAllowed);
    EXPECT_EQ(original_wrap_key(store).error(), keychain_error_text(kKeychainInteractionNotAllowed));
    EXPECT_EQ(store.count(KeyStoreCall::kAdd, kAccount), 0);
  }
  {
    ScriptedKeyStore store;
    // The read reports not-found and the add fails; the generic not-saved text replaces the
    // store's status.
    store.fail(KeyStoreCall::kAdd, kAccount, kKeychainNotAvailable);
    EXPECT_EQ(original_wrap_key(store).error(), "The original-wrap key could not be saved.");
    EXPECT_FALSE(store.item(kAccount));
  }
}

// Two first uses at once end with one key: the later one reads what the first stored.
TEST(OriginalWrapKey, ConcurrentFirstUsesShareOneKey) {
  ScriptedKeyStore store;
  // Delaying every read widens the gap between read and add, so the four first uses overlap.
  store.before_call = [](KeyStoreCall call, const std::string&) {
    if (call == KeyStoreCall::kRead) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  std::vector<std::uint8_t> keys[4];
  std::vector<std::thread> threads;
  for (auto& key : keys) threads.emplace_back([&store, &key] { key = original_wrap_key(store).value(); });
  for (auto& thread : threads) thread.join();
  for (const auto& key : keys) EXPECT_EQ(key, keys[0]);
  EXPECT_EQ(store.item(kAccount)->data, keys[0]);
  // One add in all: the mutex lets only the first thread create, and the others read its key.
  EXPECT_EQ(store.count(KeyStoreCall::kAdd, kAccount), 1);
}

// A key that appeared after the read (another process) is used, never replaced.
TEST(OriginalWrapKey, AKeyThatAppearedMeanwhileWins) {
  ScriptedKeyStore store;
  store.before_call = [&store](KeyStoreCall call, const std::string& account) {
    // The hook stores key 5 just before the add, so the add meets a duplicate and the fresh key is
    // dropped.
    if (call == KeyStoreCall::kAdd) store.put(account, wrap_key_of(5));
  };
  EXPECT_EQ(original_wrap_key(store), wrap_key_of(5));
  EXPECT_EQ(store.item(kAccount)->data, wrap_key_of(5));
}

TEST(OriginalKeyFile, RoundTripsAndEachWriteUsesANewNonce) {
  ScriptedKeyStore store;
  TempDir dir;
  const auto folder = dir / "assets" / "a1";
  ASSERT_TRUE(write_original_key(store, folder, "unlock-key-1"));
  const std::string first = testing::read_file(folder / "original.key");
  EXPECT_EQ(first.substr(0, 4), "QVK1");
  // The 16-byte header and 16-byte tag around the 12-byte key make 44 bytes.
  EXPECT_EQ(first.size(), std::string("unlock-key-1").size() + 32);
  EXPECT_EQ(open_original_key(store, folder), "unlock-key-1");

  ASSERT_TRUE(write_original_key(store, folder, "unlock-key-1"));
  // Same key, new nonce: the bytes differ, yet the file still opens to the same text.
  EXPECT_NE(testing::read_file(folder / "original.key"), first);
  EXPECT_EQ(open_original_key(store, folder), "unlock-key-1");
  // The atomic write leaves no temporary file behind.
  EXPECT_EQ(testing::list_folder(folder), std::vector<std::string>{"original.key"});

  ASSERT_TRUE(write_original_key(store, folder, ""));
  // An empty key still gives header and tag, 32 bytes.
  EXPECT_EQ(testing::read_file(folder / "original.key").size(), 32u);
  EXPECT_EQ(open_original_key(store, folder), "");
}

TEST(OriginalKeyFile, RefusesDamagedFiles) {
  ScriptedKeyStore store;
  const auto wrap_key = original_wrap_key(store).value();
  const std::vector<std::uint8_t> nonce(12, 3);
  // Builds a well-formed file with a fixed nonce, so each case changes one thing.
  const auto seal = [&](std::string_view text, const std::vector<std::uint8_t>& key) {
    const auto sealed = gcm_seal(key, nonce, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return "QVK1" + std::string(nonce.begin(), nonce.end()) + std::string(sealed->begin(), sealed->end());
  };
  // Every bit of the byte changed: a byte set to a fixed value may have held it already, the wrap key being random.
  const auto flipped = [](std::string text, std::size_t at) {
    text[at] = static_cast<char>(~text[at]);
    return text;
  };
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"header only", "QVK1" + std::string(12, '\0')},
      {"31 bytes", "QVK1" + std::string(27, 'x')},
      {"other magic", "QVN1" + seal("key", wrap_key).substr(4)},
      {"other wrap key", seal("key", wrap_key_of(9))},
      {"changed byte", flipped(seal("key", wrap_key), 20)},
      {"not UTF-8", seal("\xff\xfe", wrap_key)},
  };
  // Empty fails the header check. Header only and 31 bytes leave less than a tag, and other magic
  // is refused before the keyring is asked. The other key and offset 20, inside the tag after
  // three text bytes, fail authentication, and the last case opens but is not UTF-8.
  for (const auto& c : cases) {
    TempDir dir;
    testing::write_file(dir / "original.key", c.content);
    EXPECT_EQ(open_original_key(store, dir.path()).error(), "The original key could not be opened.") << c.what;
  }
  TempDir good;
  testing::write_file(good / "original.key", seal("key", wrap_key));
  EXPECT_EQ(open_original_key(store, good.path()), "key");
}

// Read only as a regular file within its bound, and never written beyond it, so every file written reads back.
TEST(OriginalKeyFile, OnlyARegularFileWithinItsBoundIsRead) {
  ScriptedKeyStore store;
  TempDir dir;
  // 4096 less the 32 bytes of header and tag: the longest key that still writes.
  const std::string longest(kMaxOriginalKeyFileBytes - 32, 'k');
  ASSERT_TRUE(write_original_key(store, dir / "longest", longest));
  EXPECT_EQ(open_original_key(store, dir / "longest"), longest);
  EXPECT_EQ(write_original_key(store, dir / "longer", longest + "k").error(), "The original could not be sealed.");
  // The bound is checked before the folder is created.
  EXPECT_FALSE(std::filesystem::exists(dir / "longer"));

  ASSERT_TRUE(write_original_key(store, dir / "real", "key"));
  // Each folder holds something else where original.key should be: a FIFO, a link to an endless
  // device, a link to a real key file, and a sparse file one byte over the bound.
  for (const char* name : {"fifo", "zero", "link", "sparse"}) std::filesystem::create_directory(dir / name);
  ASSERT_EQ(mkfifo((dir / "fifo" / "original.key").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero" / "original.key");
  std::filesystem::create_symlink(dir / "real" / "original.key", dir / "link" / "original.key");
  testing::write_file(dir / "sparse" / "original.key", "");
  std::filesystem::resize_file(dir / "sparse" / "original.key", kMaxOriginalKeyFileBytes + 1);
  for (const char* name : {"fifo", "zero", "link", "sparse"}) {
    // The bounded read that refuses links rejects all four, the link to a valid file included.
    EXPECT_EQ(open_original_key(store, dir / name).error(), "The original is not in this Archive.") << name;
  }
}

TEST(OriginalKeyFile, AMissingFileIsReportedBeforeTheKeyringIsAsked) {
  ScriptedKeyStore store;
  TempDir dir;
  EXPECT_EQ(open_original_key(store, dir.path()).error(), "The original is not in this Archive.");
  EXPECT_EQ(store.total_calls(), 0);
}

// Without a wrap key, opening makes one, which cannot open a file sealed elsewhere.
TEST(OriginalKeyFile, OpeningWithoutAWrapKeyMakesOneAndFails) {
  ScriptedKeyStore elsewhere;
  TempDir dir;
  ASSERT_TRUE(write_original_key(elsewhere, dir.path(), "key"));
  ScriptedKeyStore here;
  EXPECT_EQ(open_original_key(here, dir.path()).error(), "The original key could not be opened.");
  // The failed open still left a newly created wrap key in this store.
  EXPECT_TRUE(here.item(kAccount));
}

TEST(OriginalKeyFile, WriteFailuresKeepTheEarlierFile) {
  ScriptedKeyStore store;
  TempDir dir;
  ASSERT_TRUE(write_original_key(store, dir.path(), "first"));

  testing::write_file(dir / "blocker", "a file");
  // A plain file in the path makes folder creation fail, and the system's error text is passed on.
  EXPECT_EQ(write_original_key(store, dir / "blocker" / "pkg", "x").error(), "Not a directory (os error 20)");

  ScriptedKeyStore locked;
  locked.fail(KeyStoreCall::kRead, kAccount, kKeychainUserCanceled);
  // A cancelled read fails before sealing, so nothing replaces the earlier file.
  EXPECT_EQ(write_original_key(locked, dir.path(), "second").error(), keychain_error_text(kKeychainUserCanceled));
  EXPECT_EQ(open_original_key(store, dir.path()), "first");
}

}  // namespace
}  // namespace zd
