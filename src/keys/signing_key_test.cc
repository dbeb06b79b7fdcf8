/*
 * Drives the key loader, the status and the replacement through a ScriptedKeyStore and scripted
 * dialogs. Each test checks the answered text and what the keyring slots and the retired-key log
 * hold afterwards. Failures are injected one call at a time with fail and answer_read, and their
 * skip counts are chosen by tracing the keyring calls that each step makes. A fixture points the
 * data folder at a fresh temporary directory, so each test's log starts absent.
 */
#include "keys/signing_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_dir.h"
#include "keys/keychain.h"
#include "keys/scripted_key_store.h"
#include "keys/signing_key_replacement.h"
#include "platform/scripted_dialogs.h"

namespace zd {
namespace {

using testing::KeyStoreCall;
using testing::ScriptedKeyStore;

constexpr char kCurrent[] = "proof-signing-key-v2";
constexpr char kStaging[] = "proof-signing-key-v2-next";
constexpr char kInvalidText[] = "The signing key in the keyring is not valid. ZizaroduDava did not replace it.";

std::vector<std::uint8_t> bytes_of(const SigningKeyBytes& key) { return {key.begin(), key.end()}; }

// Distinct test keys from a single byte: all 32 bytes are zero except the last.
SigningKeyBytes key_of(std::uint8_t last) {
  SigningKeyBytes key{};
  key[31] = last;
  return key;
}

std::string address_of(const SigningKeyBytes& key) { return proof_format::signer_address(key).value(); }

// Every test gets its own data folder for the retired-key log.
class SigningKeyTest : public ::testing::Test {
 protected:
  // The retired-key log is then written under this test's own folder, at the place log_path names.
  void SetUp() override { ASSERT_EQ(setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1), 0); }
  std::filesystem::path log_path() const { return data_home_ / "com.quorvane.file" / "retired-signing-keys.json"; }

  ScriptedKeyStore store_;
  testing::TempDir data_home_;
};

TEST_F(SigningKeyTest, IsMadeOnFirstUseAndThenKept) {
  // Reading the status never creates a key: no add has been made yet.
  EXPECT_EQ(signing_key_status(store_), std::nullopt);
  EXPECT_EQ(store_.count(KeyStoreCall::kAdd, kCurrent), 0);

  const auto key = signing_key_or_create(store_);
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(store_.item(kCurrent)->data, bytes_of(*key));
  EXPECT_EQ(store_.item(kCurrent)->label, "ZizaroduDava proof signing key");
  // A second call finds the stored key and returns it unchanged.
  EXPECT_EQ(signing_key_or_create(store_), *key);
  EXPECT_EQ(signing_key_status(store_).value()->address, address_of(*key));
  EXPECT_EQ(signing_key_status(store_).value()->store, SigningKeyStore::kProtected);
}

TEST_F(SigningKeyTest, AnItemOfAnotherLengthIsRefusedAndKept) {
  store_.put(kCurrent, std::vector<std::uint8_t>(31, 1));
  store_.put(kStaging, bytes_of(key_of(2)));
  EXPECT_EQ(signing_key_or_create(store_).error(), kInvalidText);
  EXPECT_EQ(signing_key_status(store_).error(), kInvalidText);
  EXPECT_EQ(store_.item(kCurrent)->data.size(), 31u);
  // The invalid current item stops the load before the staging slot is read, and it stays 31 bytes
  // long.
  EXPECT_EQ(store_.count(KeyStoreCall::kRead, kStaging), 0);
}

TEST_F(SigningKeyTest, AStagedKeyIsReportedThenPromotedByTheNextLoad) {
  store_.put(kStaging, bytes_of(key_of(7)));
  // The status reports the staged key without promoting it; the first load then moves it into the
  // current slot and clears staging.
  EXPECT_EQ(signing_key_status(store_).value()->address, address_of(key_of(7)));
  EXPECT_FALSE(store_.item(kCurrent));
  EXPECT_TRUE(store_.item(kStaging));

  EXPECT_EQ(signing_key_or_create(store_), key_of(7));
  EXPECT_EQ(store_.item(kCurrent)->data, bytes_of(key_of(7)));
  EXPECT_FALSE(store_.item(kStaging));
}

TEST_F(SigningKeyTest, AFailedPromotionStillAnswersTheStagedKey) {
  store_.put(kStaging, bytes_of(key_of(7)));
  // One failing add to the current slot makes the promotion fail. The load still answers the
  // staged key and leaves it staged; the next load, with the script used up, completes the
  // promotion.
  store_.fail(KeyStoreCall::kAdd, kCurrent, kKeychainAuthFailed);
  EXPECT_EQ(signing_key_or_create(store_), key_of(7));
  EXPECT_FALSE(store_.item(kCurrent));
  EXPECT_TRUE(store_.item(kStaging));
  EXPECT_EQ(signing_key_or_create(store_), key_of(7));
  EXPECT_FALSE(store_.item(kStaging));
}

TEST_F(SigningKeyTest, FirstCreationFailures) {
  {
    ScriptedKeyStore store;
    // An add refused with a keyring status gets the reinstall sentence and leaves no item.
    store.fail(KeyStoreCall::kAdd, kCurrent, kKeychainNotAvailable);
    EXPECT_EQ(signing_key_or_create(store).error(),
              "This copy of ZizaroduDava could not use its protected keyring item, and it will not fall back to a "
              "plain file. Reinstall ZizaroduDava from the official download, then try again.");
    EXPECT_FALSE(store.item(kCurrent));
  }
  {
    ScriptedKeyStore store;
    // Skip 1 lets the load's first read of the current slot find nothing as usual; the second
    // read, the read-back after the add, then answers not found.
    store.fail(KeyStoreCall::kRead, kCurrent, kKeychainItemNotFound, 1);
    EXPECT_EQ(signing_key_or_create(store).error(), "The new signing key could not be read back from the keyring.");
  }
  {
    ScriptedKeyStore store;
    // The same read-back step, but with a keyring error, whose text is passed on.
    store.fail(KeyStoreCall::kRead, kCurrent, kKeychainAuthFailed, 1);
    EXPECT_EQ(signing_key_or_create(store).error(), keychain_error_text(kKeychainAuthFailed));
  }
  {
    ScriptedKeyStore store;
    // A read error on the first load stops everything before any add is tried.
    store.fail(KeyStoreCall::kRead, kCurrent, kKeychainInteractionNotAllowed);
    EXPECT_EQ(signing_key_or_create(store).error(), keychain_error_text(kKeychainInteractionNotAllowed));
    EXPECT_EQ(store.count(KeyStoreCall::kAdd, kCurrent), 0);
  }
}

// An item that appears between the read and the add wins over the generated key.
TEST_F(SigningKeyTest, AnExistingItemWinsTheFirstCreation) {
  // The hook puts key 9 just before the add takes the store's lock. The add then meets a
  // duplicate, and the read-back returns key 9 instead of the generated key.
  store_.before_call = [this](KeyStoreCall call, const std::string& account) {
    if (call == KeyStoreCall::kAdd) store_.put(account, bytes_of(key_of(9)));
  };
  EXPECT_EQ(signing_key_or_create(store_), key_of(9));
}

TEST_F(SigningKeyTest, ReplacementAsksFirstAndKeepingChangesNothing) {
  store_.put(kCurrent, bytes_of(key_of(1)));
  // Declining returns none, shows exactly one confirmation with these texts, and leaves the key
  // and the log untouched.
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(false)});
  EXPECT_EQ(replace_signing_key(store_, dialogs), std::nullopt);
  const auto requests = dialogs.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].kind, "confirm");
  EXPECT_EQ(requests[0].title, "Replace the signing key?");
  EXPECT_EQ(requests[0].text,
            "ZizaroduDava will make a new signing key for this computer. Proofs you already sent stay verifiable: each "
            "one carries the public key that signed it. New proofs are signed with the new key.");
  EXPECT_EQ(requests[0].confirm_label, "Replace the key");
  EXPECT_EQ(requests[0].cancel_label, "Keep this key");
  EXPECT_EQ(store_.item(kCurrent)->data, bytes_of(key_of(1)));
  EXPECT_FALSE(std::filesystem::exists(log_path()));

  // A dialog channel closed before any answer gives an error carrying its text, and the key stays.
  ScriptedDialogs closed({ScriptedAnswer::closed()});
  EXPECT_EQ(replace_signing_key(store_, closed).error(), "receiving on a closed channel");
  EXPECT_EQ(store_.item(kCurrent)->data, bytes_of(key_of(1)));
}

TEST_F(SigningKeyTest, ReplacementLogsTheOldAddressAndSwitches) {
  store_.put(kCurrent, bytes_of(key_of(1)));
  // An existing log with a non-object entry: every entry is kept as read, and the new entry is
  // appended last.
  testing::write_file(log_path(), R"([{"address":"0xold","retiredAt":"2024-01-01T00:00:00.000Z"},"kept as is"])");
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
  const auto replaced = replace_signing_key(store_, dialogs);
  ASSERT_TRUE(replaced) << replaced.error();
  ASSERT_TRUE(*replaced);
  EXPECT_EQ((*replaced)->previous_address, address_of(key_of(1)));
  EXPECT_NE((*replaced)->address, address_of(key_of(1)));
  EXPECT_EQ(signing_key_status(store_).value()->address, (*replaced)->address);
  EXPECT_FALSE(store_.item(kStaging));

  const std::string log = testing::read_file(log_path());
  // Pretty layout with two-space indents. The timestamp varies, so only the text before it and the
  // closing after its final Z are compared.
  const std::string prefix = "[\n  {\n    \"address\": \"0xold\",\n    \"retiredAt\": \"2024-01-01T00:00:00.000Z\"\n  },\n"
                             "  \"kept as is\",\n  {\n    \"address\": \"" + address_of(key_of(1)) +
                             "\",\n    \"retiredAt\": \"";
  EXPECT_EQ(log.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(log.ends_with("Z\"\n  }\n]")) << log;
}

TEST_F(SigningKeyTest, ReplacementWithoutAKeyLogsNothing) {
  ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
  // With no key, the switch makes a first key and then replaces it; there is no address to retire,
  // so no log file is created.
  const auto replaced = replace_signing_key(store_, dialogs);
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_EQ((*replaced)->previous_address, std::nullopt);
  EXPECT_EQ(store_.item(kCurrent)->data.size(), 32u);
  EXPECT_FALSE(std::filesystem::exists(log_path()));
}

// A log that is not a JSON array is moved aside, never overwritten, and the switch goes on. One nested deeper
// than the readers allow is unreadable too: writing it back would recurse once per level.
TEST_F(SigningKeyTest, AnUnreadableLogIsMovedAside) {
  using namespace std::string_literals;
  // A non-array, a truncated array, a lone 0xff byte, an array with bytes after it, an array with
  // bytes before it, and nesting 30000 deep. The s suffix keeps the NUL and the bytes behind it
  // inside the string.
  for (const std::string& content : {"{\"not\":\"an array\"}"s, "[1,"s, "\xff"s, "[]\0junk"s, "\xEF\xBB\xBF[]"s,
                                     std::string(30'000, '[') + std::string(30'000, ']')}) {
    // Each round starts from an empty data folder, so the folder listing holds only this round's
    // files.
    std::filesystem::remove_all(log_path().parent_path());
    store_.put(kCurrent, bytes_of(key_of(1)));
    testing::write_file(log_path(), content);
    ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
    ASSERT_TRUE(replace_signing_key(store_, dialogs));
    const auto names = testing::list_folder(log_path().parent_path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "retired-signing-keys.json");
    EXPECT_TRUE(names[1].starts_with("retired-signing-keys.json.unreadable-")) << names[1];
    // The moved-aside file holds exactly the original bytes, and the new log carries the retired
    // address.
    EXPECT_EQ(testing::read_file(log_path().parent_path() / names[1]), content);
    EXPECT_NE(testing::read_file(log_path()).find(address_of(key_of(1))), std::string::npos);
  }
}

// A FIFO or an over-long file in the log's place is not read but moved aside as it is.
TEST_F(SigningKeyTest, ALogThatIsNoRegularFileOrTooLongIsMovedAside) {
  const auto fifo = [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  const auto too_long = [](const std::filesystem::path& path) {
    testing::write_file(path, "[]");
    // Grown to 1 GiB, far above the reader's 1 MiB limit, so the log is refused without being
    // parsed.
    std::filesystem::resize_file(path, 1 << 30);
  };
  for (const auto& make : {std::function<void(const std::filesystem::path&)>(fifo), {too_long}}) {
    std::filesystem::remove_all(log_path().parent_path());
    std::filesystem::create_directories(log_path().parent_path());
    make(log_path());
    // The node type is recorded before the switch and must match on the moved-aside entry, since
    // the rename moves it without reading it.
    const auto kind = std::filesystem::status(log_path()).type();
    store_.put(kCurrent, bytes_of(key_of(1)));
    ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
    ASSERT_TRUE(replace_signing_key(store_, dialogs));
    const auto names = testing::list_folder(log_path().parent_path());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[1].starts_with("retired-signing-keys.json.unreadable-")) << names[1];
    EXPECT_EQ(std::filesystem::status(log_path().parent_path() / names[1]).type(), kind);
    EXPECT_NE(testing::read_file(log_path()).find(address_of(key_of(1))), std::string::npos);
  }
}

// Each step of the switch fails in turn: the exact text, and what the keyring holds afterwards.
TEST_F(SigningKeyTest, EachFailedStepOfTheSwitchSaysWhatHappened) {
  const SigningKeyBytes old_key = key_of(1);
  // One injected failure, with the expected error text and the expected state of both slots
  // afterwards.
  struct Case {
    const char* what;
    std::function<void(ScriptedKeyStore&)> inject;
    std::string text;
    bool current_is_old;   // else the new key (or none, when current_absent)
    bool current_absent;
    bool staging_present;
  };
  // Skips count the calls made on one slot. The current slot is read by both loads before the
  // switch, by the read-back of its overwrite, and by the final load, so skip 3 fails the final
  // load. The staging slot is deleted first inside store_signing_item and again after the switch,
  // so skip 1 fails the second delete. answer_read gives the staging read-back 32 bytes of 0xee,
  // which differ from the new key.
  const Case cases[] = {
      {"staging write", [](ScriptedKeyStore& s) { s.fail(KeyStoreCall::kAdd, kStaging, kKeychainAuthFailed); },
       "The new signing key could not be saved. The current key is unchanged.", true, false, false},
      {"staging read-back differs",
       [](ScriptedKeyStore& s) { s.answer_read(kStaging, std::vector<std::uint8_t>(32, 0xee)); },
       "The new signing key could not be saved. The current key is unchanged.", true, false, true},
      {"current write", [](ScriptedKeyStore& s) { s.fail(KeyStoreCall::kAdd, kCurrent, kKeychainAuthFailed); },
       "The signing key changed: the old key was removed, but the new key is only in its staging slot. ZizaroduDava "
       "finishes the switch the next time it opens. The old address is in the retired-key log.",
       false, true, true},
      {"staging delete", [](ScriptedKeyStore& s) { s.fail(KeyStoreCall::kDelete, kStaging, kKeychainAuthFailed, 1); },
       "The signing key changed and the new key is in use, but an old keyring item could not be removed (Keyring "
       "error -25293). The old address is in the retired-key log.",
       false, false, true},
      {"final read fails",
       [](ScriptedKeyStore& s) { s.fail(KeyStoreCall::kRead, kCurrent, kKeychainInteractionNotAllowed, 3); },
       "The signing key changed, but the new key could not be read back: " +
           keychain_error_text(kKeychainInteractionNotAllowed),
       false, false, false},
      {"final read finds nothing",
       [](ScriptedKeyStore& s) { s.fail(KeyStoreCall::kRead, kCurrent, kKeychainItemNotFound, 3); },
       "The signing key changed, but the new key could not be read back.", false, false, false},
  };
  for (const Case& c : cases) {
    ScriptedKeyStore store;
    store.put(kCurrent, bytes_of(old_key));
    // In the current-write case, the overwrite's delete has already removed the old key when the
    // add fails, so current ends absent and only the staged new key is left.
    c.inject(store);
    ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
    EXPECT_EQ(replace_signing_key(store, dialogs).error(), c.text) << c.what;

    const auto current = store.item(kCurrent);
    const auto staging = store.item(kStaging);
    EXPECT_EQ(!current, c.current_absent) << c.what;
    if (current) {
      EXPECT_EQ(current->data == bytes_of(old_key), c.current_is_old) << c.what;
    }
    EXPECT_EQ(staging.has_value(), c.staging_present) << c.what;
    // The old address was logged before anything changed.
    EXPECT_NE(testing::read_file(log_path()).find(address_of(old_key)), std::string::npos) << c.what;
    // Removed so that the next case's check finds only its own entry.
    std::filesystem::remove(log_path());

    // The next load finishes an interrupted switch with the staged key.
    if (c.current_absent) {
      // staging was copied before this load, so its bytes are the key that the promotion must
      // answer.
      EXPECT_EQ(bytes_of(signing_key_or_create(store).value()), staging->data) << c.what;
      EXPECT_FALSE(store.item(kStaging)) << c.what;
    }
  }
}

// The key and the log stay as they were: no log, or an unreadable one still under its own name.
TEST_F(SigningKeyTest, AFailedLogWriteLeavesTheKeyAndTheLogAlone) {
  // Two starting states: no log at all, and an unreadable log that the append first moves aside.
  for (const std::optional<std::string>& log : {std::optional<std::string>(), std::optional<std::string>("[1,")}) {
    std::filesystem::remove_all(log_path().parent_path());
    ASSERT_TRUE(std::filesystem::create_directories(log_path().parent_path()));
    if (log) testing::write_file(log_path(), *log);
    store_.put(kCurrent, bytes_of(key_of(1)));
    // A file size limit below the log's size makes its write fail.
    ScriptedDialogs dialogs({ScriptedAnswer::confirm(true)});
    const auto replaced = [&] {
      // The limit is scoped to the lambda, so it is lifted before the folder is listed and read
      // below.
      const testing::FileSizeLimit limit(16);
      return replace_signing_key(store_, dialogs);
    }();

    EXPECT_EQ(replaced.error(),
              "The retired-key log could not be written (File too large (os error 27)), so the signing key was not "
              "replaced. The current key is unchanged.");
    EXPECT_EQ(store_.item(kCurrent)->data, bytes_of(key_of(1)));
    EXPECT_FALSE(store_.item(kStaging));
    if (log) {
      // After the failed write, the unreadable log was renamed back, with its bytes unchanged.
      EXPECT_EQ(testing::list_folder(log_path().parent_path()), std::vector<std::string>{"retired-signing-keys.json"});
      EXPECT_EQ(testing::read_file(log_path()), *log);
    } else {
      // With no log before, the failed atomic write leaves no file at all.
      EXPECT_TRUE(testing::list_folder(log_path().parent_path()).empty());
    }
  }
}

}  // namespace
}  // namespace zd
