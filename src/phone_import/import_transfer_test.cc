/*
 * Tests that run the phone import through a CommandFixture: each test writes proof files and a
 * transfer.json into a fixture folder, picks it with "pick_phone_transfer" (a scripted dialog
 * answer), calls "import_phone_transfer" and checks the JSON answer, the progress events, the
 * catalogue and the work folders under TMPDIR. TempFolderVariable points TMPDIR at a test folder
 * so the "qvn-phone-" work folders can be listed, and the catalogue helpers check that earlier
 * assets and originals survive. Fault tests fork a child that is killed in the middle of a seal,
 * or mount a small tmpfs drive, to show that failures stay per file. A pick must come before each
 * import, and "remove_transfer_files" succeeds only after an import with no failed file.
 */
#include "phone_import/import_transfer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>

#include "archive/archive_root.h"
#include "archive/index_file.h"
#include "base/system_error.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/command_fixture.h"
#include "original/originals.h"
#include "phone_import/testing/transfer_files.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/testing/asked_rounds.h"
#include "util/app_data_dir.h"

namespace zd {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using testing::CommandFixture;
using testing::KeyStoreKind;
using testing::TransferProof;

// Points TMPDIR at a folder of the test while it lives.
class TempFolderVariable {
 public:
  // Saves any earlier TMPDIR in old_ so the destructor can put it back; overwrite flag 1 replaces
  // a value already set.
  explicit TempFolderVariable(const std::filesystem::path& folder) : folder_(folder) {
    if (const char* value = getenv("TMPDIR")) old_ = value;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  // Restores the environment as it was: the earlier value, or no TMPDIR at all when there was
  // none. TMPDIR is process-wide, so only one of these should live at a time.
  ~TempFolderVariable() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  const std::filesystem::path& path() const { return folder_; }

 private:
  std::filesystem::path folder_;
  // Empty when TMPDIR was unset at construction.
  std::optional<std::string> old_;
};

// Entries directly under temp whose names start with "qvn-phone-"; an empty result means no work
// folder was left behind.
std::vector<std::string> work_folders(const std::filesystem::path& temp) {
  std::vector<std::string> found;
  for (const std::string& name : testing::list_folder(temp)) {
    if (name.starts_with("qvn-phone-")) found.push_back(name);
  }
  return found;
}

// Canonical paths resolve links and "..", so they can be compared with the answer's transferPaths,
// which are canonical.
std::string canonical_text(const std::filesystem::path& path) { return std::filesystem::canonical(path).string(); }

// Queues the transfer file as the next dialog answer and then runs the pick; the tests expect the
// count of listed files as its answer, e.g. "3".
Result<std::string> pick(CommandFixture& fixture, const std::filesystem::path& transfer_file) {
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({transfer_file})});
  return fixture.call("pick_phone_transfer");
}

// Only the progress payloads, in the order they were sent; every other event is dropped.
std::vector<std::string> progress_events(CommandFixture& fixture) {
  std::vector<std::string> payloads;
  for (const auto& event : fixture.events().events()) {
    if (event.name == kPhoneImportProgressEvent) payloads.push_back(event.payload);
  }
  return payloads;
}

// ordered_json keeps the keys in the order filename, done, total, step, so the dump can be
// compared as text: progress("a", 1, 2, "checking") gives
// {"filename":"a","done":1,"total":2,"step":"checking"}.
std::string progress(std::string_view filename, int done, int total, std::string_view step) {
  return ordered_json{{"filename", filename}, {"done", done}, {"total", total}, {"step", step}}.dump();
}

// A fresh snapshot of the catalogue each call; errors are thrown rather than returned so that they
// end the test.
archive::ArchiveIndex catalogue() {
  auto root = archive::archive_root();
  if (!root) throw std::runtime_error(root.error());
  auto index = archive::snapshot_index(*root);
  if (!index) throw std::runtime_error(index.error());
  return *index;
}

// Exact match on sha256; throwing when none is found turns a missing import into a test failure.
const archive::Asset& asset_with(const archive::ArchiveIndex& index, std::string_view digest) {
  const auto asset = std::ranges::find(index.assets, digest, &archive::Asset::sha256);
  if (asset == index.assets.end()) throw std::runtime_error("no asset with " + std::string(digest));
  return *asset;
}

// The assets that were there before an import are all still there, unchanged and in their order.
void expect_kept(const std::vector<archive::Asset>& before, const archive::ArchiveIndex& after) {
  // The assertion guards the iterator arithmetic below: with fewer assets, end() - before.size()
  // would go before begin(). The check then passes only when the earlier assets are the last
  // before.size() entries, so new assets must come ahead of them.
  ASSERT_GE(after.assets.size(), before.size());
  EXPECT_TRUE(
      std::equal(before.begin(), before.end(), after.assets.end() - static_cast<std::ptrdiff_t>(before.size())));
}

// Every asset's original decrypts to media of its digest.
void expect_originals_open(KeyStore& key_store, const std::filesystem::path& scratch) {
  // Each original is extracted into scratch/<asset id>, and its decrypted media digest must equal
  // the catalogue's sha256.
  auto root = archive::archive_root();
  ASSERT_TRUE(root);
  for (const archive::Asset& asset : catalogue().assets) {
    auto opened = original::extract_original(key_store, *root, asset.id, scratch / asset.id);
    ASSERT_TRUE(opened) << asset.filename << ": " << opened.error();
    EXPECT_EQ(opened->media_sha256, asset.sha256);
  }
}

TEST(ImportPhoneTransfer, SealsEachFileIntoFromIPhoneWithThePhonesTextsThenCleansUp) {
  // Uses the keyring key store, unlike the other tests.
  CommandFixture fixture({}, KeyStoreKind::kKeyring);
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  const auto folder = fixture.make_folder("phone");
  const std::string claim = "0X" + std::string(64, 'A');
  // The first proof tests text clean-up: a 100-character title that should be cut to 80, a
  // description with spaces around it that should be trimmed, a download name with folders of
  // which only the last part should be kept, and a claim in capitals with a "0X" prefix that
  // should come back in lower case. The second, with an empty download name, should be stored as
  // "media.bin".
  const std::vector<TransferProof> proofs = {
      {.name = "IMG_0001.qvrproof",
       .media = "the first picture",
       .title = std::string(100, 'T'),
       .description = "  by the sea  ",
       .download_name = "DCIM/100APPLE/IMG_0001.jpg",
       .proof = json{{"tx_hash", claim}}},
      {.name = "IMG_0002.qvrproof", .media = "the second picture", .title = "Second", .download_name = ""},
      {.name = "IMG_0003.qvrproof", .media = "the third picture", .title = "Third", .download_name = "notes.bin"},
  };
  std::vector<testing::ListedFile> listed;
  for (const TransferProof& proof : proofs)
    listed.push_back({proof.name, testing::write_transfer_proof(folder, proof)});
  // The digests are copied before the third fingerprint is changed, so the expected answer holds
  // the lowercase form the writer made.
  std::vector<std::string> digests;
  for (const auto& file : listed) digests.push_back(file.fingerprint);
  // A fingerprint in capitals with white space around it is the same digest.
  for (char& c : listed[2].fingerprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  listed[2].fingerprint = " " + listed[2].fingerprint + "\n";
  testing::write_file(folder / "transfer.json", testing::transfer_json(listed).dump());

  ASSERT_EQ(pick(fixture, folder / "transfer.json"), "3");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  // imported lists the digests in transfer order; transferPaths begins with transfer.json and then
  // lists each proof.
  EXPECT_EQ(
      *answer,
      (ordered_json{{"imported", digests},
                    {"alreadyPresent", json::array()},
                    {"failed", json::array()},
                    {"transferPaths",
                     {canonical_text(folder / "transfer.json"), canonical_text(folder / "IMG_0001.qvrproof"),
                      canonical_text(folder / "IMG_0002.qvrproof"), canonical_text(folder / "IMG_0003.qvrproof")}}})
          .dump());
  // Each file sends "checking" and then "storing", with done counting from 1; a last event with an
  // empty filename and step "done" closes the run.
  EXPECT_EQ(progress_events(fixture),
            (std::vector<std::string>{
                progress("IMG_0001.qvrproof", 1, 3, "checking"), progress("IMG_0001.qvrproof", 1, 3, "storing"),
                progress("IMG_0002.qvrproof", 2, 3, "checking"), progress("IMG_0002.qvrproof", 2, 3, "storing"),
                progress("IMG_0003.qvrproof", 3, 3, "checking"), progress("IMG_0003.qvrproof", 3, 3, "storing"),
                progress("", 3, 3, "done")}));
  EXPECT_EQ(work_folders(temp.path()), std::vector<std::string>{});

  // The import made the chain Home (library) to General (collection) to "From iPhone" (archive).
  const auto index = catalogue();
  const auto home = std::ranges::find(index.libraries, "Home", &archive::Library::name);
  ASSERT_NE(home, index.libraries.end());
  const auto general = std::ranges::find(index.collections, "General", &archive::Collection::name);
  ASSERT_NE(general, index.collections.end());
  EXPECT_EQ(general->library_id, home->id);
  const auto target = std::ranges::find(index.archives, "From iPhone", &archive::Archive::name);
  ASSERT_NE(target, index.archives.end());
  EXPECT_EQ(target->collection_id, general->id);

  const archive::Asset& first = asset_with(index, digests[0]);
  EXPECT_EQ(first.archive_id, target->id);
  EXPECT_EQ(first.collection_id, general->id);
  EXPECT_EQ(first.filename, "IMG_0001.jpg");
  EXPECT_EQ(first.source, "dizudavizez");
  EXPECT_EQ(first.title, std::string(80, 'T'));
  EXPECT_EQ(first.description, "by the sea");
  EXPECT_EQ(first.phone_anchor_claim, "0x" + std::string(64, 'a'));
  EXPECT_EQ(first.seal_status, "sealed-local");
  EXPECT_EQ(asset_with(index, digests[1]).filename, "media.bin");
  EXPECT_EQ(asset_with(index, digests[1]).title, "Second");
  EXPECT_EQ(asset_with(index, digests[2]).filename, "notes.bin");
  // No description and no tx_hash in the proof leave these fields unset, not empty.
  EXPECT_EQ(asset_with(index, digests[2]).description, std::nullopt);
  EXPECT_EQ(asset_with(index, digests[2]).phone_anchor_claim, std::nullopt);
  expect_originals_open(fixture.app().key_store, fixture.make_folder("opened"));

  // The import took the pending transfer, so a second import without a new pick is refused.
  EXPECT_EQ(fixture.call("import_phone_transfer").error(), "Choose the phone transfer file first.");
  // "4" counts transfer.json and the three proofs, the same as transferPaths; once cleaned up,
  // there is nothing left to remove.
  EXPECT_EQ(fixture.call("remove_transfer_files"), "4");
  EXPECT_EQ(testing::list_folder(folder), std::vector<std::string>{});
  EXPECT_EQ(fixture.call("remove_transfer_files").error(), "There is no finished phone import to clean up.");
}

// Flips one byte inside the proof file's last media chunk.
void flip_media_byte(const std::filesystem::path& proof) {
  // Opened for both reading and writing in binary, so the change is made in place without
  // truncating the file.
  std::fstream file(proof, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(-40, std::ios::end);
  const char byte = static_cast<char>(file.get());
  // get() moved the shared position on by one, so the put position is set again to write over the
  // same byte; XOR with 0x01 always changes it.
  file.seekp(-40, std::ios::end);
  file.put(static_cast<char>(byte ^ 0x01));
}

TEST(ImportPhoneTransfer, AFileThatFailsIsReportedAndTheOthersAreImported) {
  // Uses the fixture's default key store.
  CommandFixture fixture;
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  // An Archive that already holds one of the phone's pictures.
  const auto earlier = fixture.make_folder("earlier");
  // Imports "kept media" beforehand so that kept.qvrproof later counts as already present.
  const auto earlier_transfer = testing::write_transfer(earlier, {{.name = "old.qvrproof", .media = "kept media"}});
  ASSERT_EQ(pick(fixture, earlier_transfer), "1");
  ASSERT_TRUE(fixture.call("import_phone_transfer"));
  const auto before = catalogue().assets;

  const auto folder = fixture.make_folder("phone");
  const auto elsewhere = fixture.make_folder("elsewhere");
  // Writes a proof into the transfer folder and pairs its name with the true fingerprint the
  // writer returned.
  auto proof = [&](std::string name, std::string media) {
    return testing::ListedFile{name, testing::write_transfer_proof(folder, {.name = name, .media = std::move(media)})};
  };
  const auto good = proof("good.qvrproof", "good media");
  // Same media as good, so the same digest: listed after good, it is reported as already present.
  const auto twin = proof("twin.qvrproof", "good media");
  const auto kept = proof("kept.qvrproof", "kept media");
  const auto damaged = proof("damaged.qvrproof", std::string(3000, 'd'));
  flip_media_byte(folder / "damaged.qvrproof");
  const auto wrong_key = testing::ListedFile{
      "wrong-key.qvrproof",
      testing::write_transfer_proof(folder, {.name = "wrong-key.qvrproof", .media = "m", .unlock_key = "another key"})};
  auto mismatch = proof("mismatch.qvrproof", "what the phone sent");
  // Given good's fingerprint, so the decrypted media no longer matches the fingerprint it is
  // listed with.
  mismatch.fingerprint = good.fingerprint;
  auto costly = proof("costly.qvrproof", "costly");
  // UINT32_MAX rounds is above the import's default limit, so the proof is refused before any
  // derivation runs.
  proof_format::testing::ask_for_rounds(folder / "costly.qvrproof", UINT32_MAX);  // 15 to 25 minutes of key derivation
  auto short_digest = proof("short.qvrproof", "short");
  // pop_back leaves 63 hex digits, one short of a SHA-256 digest.
  short_digest.fingerprint.pop_back();
  testing::write_transfer_proof(elsewhere, {.name = "target.qvrproof", .media = "elsewhere"});
  // A link in the folder that points outside it; it must be refused as a link, not followed.
  std::filesystem::create_symlink(elsewhere / "target.qvrproof", folder / "link.qvrproof");
  std::filesystem::create_directory(folder / "folder.qvrproof");
  ASSERT_EQ(::mkfifo((folder / "fifo.qvrproof").c_str(), 0600), 0);
  // An exact copy of good whose name has an upper-case extension; it must fail on its name even
  // though its content is valid.
  std::filesystem::copy_file(folder / "good.qvrproof", folder / "CLIP.QVRPROOF");

  // The first eleven entries all reuse good's fingerprint; they fail on their name or location
  // before the fingerprint is ever checked.
  const std::string any = good.fingerprint;
  const std::vector<testing::ListedFile> listed = {
      {"CLIP.QVRPROOF", any},
      {".qvrproof", any},
      {"sub/good.qvrproof", any},
      {"..", any},
      {"back\\slash.qvrproof", any},
      {std::string("nul\0.qvrproof", 13), any},
      {"", any},
      {"link.qvrproof", any},
      {"folder.qvrproof", any},
      {"fifo.qvrproof", any},
      {"absent.qvrproof", any},
      short_digest,
      wrong_key,
      damaged,
      mismatch,
      costly,
      good,
      twin,
      kept,
  };
  testing::write_file(folder / "transfer.json", testing::transfer_json(listed).dump());
  // The pick accepts all 19 entries; the checks happen during the import.
  ASSERT_EQ(pick(fixture, folder / "transfer.json"), "19");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  const json result = json::parse(*answer);

  std::vector<std::pair<std::string, std::string>> failed;
  for (const json& file : result["failed"]) failed.emplace_back(file["name"], file["reason"]);
  // 16 failures: 19 listed files minus good, twin and kept.
  ASSERT_EQ(failed.size(), 16u);
  const std::string not_plain = " is not a plain .qvrproof file name, so it was not imported.";
  // The seven name rejections come first, in list order, each reason starting with the listed
  // name.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(failed[i], std::pair(listed[i].name, listed[i].name + not_plain));
  EXPECT_EQ(failed[7].second, "link.qvrproof is a link, so it was not imported.");
  // A folder and a FIFO are reported as missing, just like an absent file, so only regular files
  // count as present.
  EXPECT_EQ(failed[8].second, "folder.qvrproof is missing from the transfer folder.");
  EXPECT_EQ(failed[9].second, "fifo.qvrproof is missing from the transfer folder.");
  EXPECT_EQ(failed[10].second, "absent.qvrproof is missing from the transfer folder.");
  EXPECT_EQ(failed[11].second, "The fingerprint in the transfer file is not a SHA-256 digest.");
  EXPECT_EQ(failed[12].second, "The unlock key does not open this proof package.");
  EXPECT_TRUE(failed[13].second.starts_with("The proof package failed its integrity check: ")) << failed[13].second;
  EXPECT_EQ(failed[14].second, "The file does not match the fingerprint in the transfer.");
  // costly is refused by its round count; 21000000 is the limit the message reports.
  EXPECT_EQ(failed[15].second,
            "This proof package asks for 4294967295 key-derivation rounds, more than the 21000000 opened here, so it "
            "was not opened.");

  EXPECT_EQ(result["imported"], json::array({good.fingerprint}));
  EXPECT_EQ(result["alreadyPresent"], json::array({twin.fingerprint, kept.fingerprint}));
  // transferPaths holds transfer.json and then only the eight files from short.qvrproof on, the
  // ones that passed the location checks, including those that later failed on content.
  std::vector<std::string> paths = {canonical_text(folder / "transfer.json")};
  for (const char* name : {"short.qvrproof", "wrong-key.qvrproof", "damaged.qvrproof", "mismatch.qvrproof",
                           "costly.qvrproof", "good.qvrproof", "twin.qvrproof", "kept.qvrproof"}) {
    paths.push_back(canonical_text(folder / name));
  }
  EXPECT_EQ(result["transferPaths"], json(paths));

  const auto events = progress_events(fixture);
  // The run still ends with a "done" event for 19 of 19, although most files failed.
  EXPECT_EQ(events.back(), progress("", 19, 19, "done"));
  EXPECT_EQ(work_folders(temp.path()), std::vector<std::string>{});
  expect_kept(before, catalogue());
  // Only good added an asset; twin and kept matched media that was already there.
  EXPECT_EQ(catalogue().assets.size(), before.size() + 1);
  // A failed file leaves nothing to clean up.
  EXPECT_EQ(fixture.call("remove_transfer_files").error(), "There is no finished phone import to clean up.");
}

// stop_proof_unlocks stops a long derivation, and the import with it: the files after it fail unread and stay.
TEST(ImportPhoneTransfer, AStoppedDerivationEndsTheImport) {
  // Checks that a stop reaches a derivation in progress and that the files after it are never
  // read.
  CommandFixture fixture;
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  const auto folder = fixture.make_folder("phone");
  const auto slow = testing::write_transfer(folder, {{.name = "slow.qvrproof", .media = "slow"},
                                                     {.name = "next.qvrproof", .media = "next"}});
  // Asks for exactly the allowed number of rounds, so the proof is opened but its derivation takes
  // long enough to be stopped.
  proof_format::testing::ask_for_rounds(folder / "slow.qvrproof", proof_format::kMaxUnwatchedIterations);
  ASSERT_EQ(pick(fixture, slow), "2");
  // The import runs on another thread so that this thread can send stops while it derives.
  auto answer = std::async(std::launch::async, [&] { return fixture.call("import_phone_transfer"); });
  // Stopped again until it answers, as a stop before its derivation began does not reach it.
  do {
    // Sends a stop, then waits up to 50 ms for the answer, and repeats until the import has
    // returned.
    ASSERT_TRUE(fixture.call("stop_proof_unlocks"));
  } while (answer.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
  const auto result = answer.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(json::parse(*result)["failed"],
            json::parse(R"([{"name": "slow.qvrproof", "reason": "Opening the proof package was stopped."},
                            {"name": "next.qvrproof", "reason": "Opening the proof package was stopped."}])"));
  EXPECT_EQ(json::parse(*result)["imported"], json::array());
  // next.qvrproof is still there, since no clean-up follows an import with failures.
  EXPECT_TRUE(std::filesystem::exists(folder / "next.qvrproof"));
}

TEST(ImportPhoneTransfer, ARefusedTransferSendsNoEventAndAnImportOfOnlyFailuresStillCloses) {
  CommandFixture fixture;
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  const auto folder = fixture.make_folder("phone");
  testing::write_file(
      folder / "transfer.json",
      testing::transfer_json({{"a.QVRPROOF", std::string(64, 'a')}, {"b.qvrproof", std::string(64, 'b')}}).dump());
  ASSERT_EQ(pick(fixture, folder / "transfer.json"), "2");
  // More files than an import takes (a pick never leaves such a transfer) end it before the first file.
  auto pending = take_pending_transfer(fixture.app().transfer_state);
  ASSERT_TRUE(pending);
  pending->files.resize(1001, pending->files.back());
  set_pending_transfer(fixture.app().transfer_state, std::move(*pending));
  // The oversized transfer is refused before any file: the import returns an error, sends no event
  // and drops the pending transfer.
  EXPECT_EQ(fixture.call("import_phone_transfer").error(),
            "This transfer lists 1001 files. Import at most 1000 files at a time; split the transfer on the phone and "
            "try again.");
  EXPECT_EQ(progress_events(fixture), std::vector<std::string>{});
  // The transfer was dropped: it must be picked again.
  EXPECT_EQ(fixture.call("import_phone_transfer").error(), "Choose the phone transfer file first.");

  ASSERT_EQ(pick(fixture, folder / "transfer.json"), "2");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(json::parse(*answer)["failed"].size(), 2u);
  // Files that fail their checks send only "checking", never "storing", and the run still ends
  // with "done".
  EXPECT_EQ(progress_events(fixture),
            (std::vector<std::string>{progress("a.QVRPROOF", 1, 2, "checking"),
                                      progress("b.qvrproof", 2, 2, "checking"), progress("", 2, 2, "done")}));
  EXPECT_EQ(fixture.call("remove_transfer_files").error(), "There is no finished phone import to clean up.");
}

TEST(ImportPhoneTransfer, TheOnlyCopyOfMediaTheArchiveHoldsByDigestIsNeverRemoved) {
  CommandFixture fixture;
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  const auto folder = fixture.make_folder("phone");
  const auto transfer = testing::write_transfer(folder, {{.name = "browser.qvrproof", .media = "imported by digest"}});
  // The digest is read back from the transfer.json the helper wrote.
  const std::string digest = json::parse(testing::read_file(transfer))["files"][0]["fingerprint"];
  {
    // An asset of a browser backup: the digest, no package, no original.
    auto root = archive::archive_root();
    ASSERT_TRUE(root);
    // INDEX_LOCK is held across the load and the save, so no other index writer can run between
    // them.
    std::lock_guard lock(archive::INDEX_LOCK);
    auto index = archive::load_index(*root);
    ASSERT_TRUE(index);
    // An asset that holds only the digest, with no package folder and no original; the phone's
    // copy is then the only copy of the media.
    archive::Asset asset;
    asset.id = "browser-asset";
    asset.collection_id = index->collections.front().id;
    asset.archive_id = index->archives.front().id;
    asset.sha256 = digest;
    asset.seal_status = "sealed-local";
    asset.origin = "browser-import";
    index->assets.push_back(asset);
    ASSERT_TRUE(archive::save_index(*root, *index));
  }
  ASSERT_EQ(pick(fixture, transfer), "1");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(json::parse(*answer)["alreadyPresent"], json::array({digest}));
  // Only transfer.json is removed; browser.qvrproof stays because the Archive does not keep its
  // original.
  EXPECT_EQ(fixture.call("remove_transfer_files"), "1");
  EXPECT_EQ(testing::list_folder(folder), std::vector<std::string>{"browser.qvrproof"});
}

// Keeps what it sees of the work folder while a file is stored.
class WorkFolderWatch final : public EventSink {
 public:
  explicit WorkFolderWatch(std::filesystem::path temp) : temp_(std::move(temp)) {}
  // Acts only on "storing" events, when the media is in the work folder: it records each work
  // folder and each entry in it as "name mode", with the permission bits as decimal text.
  void emit(std::string_view, std::string payload) override {
    if (json::parse(payload)["step"] != "storing") return;
    for (const std::string& name : work_folders(temp_)) {
      // lstat reports on the entry itself, so a link is seen as a link and not followed.
      struct stat status {};
      ::lstat((temp_ / name).c_str(), &status);
      seen.push_back(name + " " + std::to_string(status.st_mode & 07777));
      for (const std::string& file : testing::list_folder(temp_ / name)) {
        ::lstat((temp_ / name / file).c_str(), &status);
        seen.push_back(file + " " + std::to_string(status.st_mode & 07777));
      }
    }
  }
  std::vector<std::string> seen;

 private:
  std::filesystem::path temp_;
};

TEST(ImportPhoneTransfer, MediaIsDecryptedIntoAPrivateFolderThatNeverOutlivesItsRun) {
  CommandFixture fixture;
  const auto folder = fixture.make_folder("phone");
  const auto transfer = testing::write_transfer(
      folder, {{.name = "a.qvrproof", .media = "private media", .download_name = "private.bin"}});
  // TMPDIR points at a path whose last two folders do not exist yet, so the import must create
  // them.
  const TempFolderVariable temp(fixture.make_folder("tree") / "missing" / "tmp");
  // The import is called directly rather than through the fixture, so the watch can act as its
  // event sink.
  const seal::SealContext sealing{.key_store = fixture.app().key_store};

  // The temporary folder is made when missing; the work folder and the media in it are the user's alone.
  ASSERT_EQ(pick(fixture, transfer), "1");
  WorkFolderWatch watch(temp.path());
  auto imported = import_phone_transfer(fixture.app().transfer_state, watch, sealing);
  ASSERT_TRUE(imported) << imported.error();
  ASSERT_EQ(imported->imported.size(), 1u);
  // One storing event, which saw one work folder holding one file.
  ASSERT_EQ(watch.seen.size(), 2u);
  // The work folder name carries this process's pid: "qvn-phone-<pid>-".
  EXPECT_TRUE(watch.seen[0].starts_with("qvn-phone-" + std::to_string(getpid()) + "-"));
  // 0700 and 0600 go through to_string as decimal numbers, the same form the watch records.
  EXPECT_TRUE(watch.seen[0].ends_with(" " + std::to_string(0700)));
  EXPECT_EQ(watch.seen[1], "private.bin " + std::to_string(0600));
  EXPECT_EQ(work_folders(temp.path()), std::vector<std::string>{});

  // Left by a run that was killed (its process is gone), by a run still alive, and by this one.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string abandoned = "qvn-phone-" + std::to_string(gone) + "-1b2c";
  // pid 1 exists for as long as the system runs, so this folder belongs to a live run.
  const std::string alive = "qvn-phone-1-3d4e";
  const std::string own = "qvn-phone-" + std::to_string(getpid()) + "-5f6a";
  for (const std::string& name : {abandoned, alive, own}) {
    std::filesystem::create_directory(temp.path() / name);
    testing::write_file(temp.path() / name / "media.bin", "decrypted");
  }
  ASSERT_EQ(pick(fixture, transfer), "1");
  ASSERT_TRUE(fixture.call("import_phone_transfer"));
  // The next import removed only the folder of the process that is gone; the folders named with
  // live pids, this one included, stay.
  EXPECT_EQ(work_folders(temp.path()), (std::vector<std::string>{alive, own}));
}

// Sends every event nowhere.
class NoEvents final : public EventSink {
 public:
  // Discards every event, for the forked child that nobody reads from.
  void emit(std::string_view, std::string) override {}
};

TEST(ImportPhoneTransferFaults, AKilledImportLeavesTheArchiveWholeAndTheNextImportBringsTheRest) {
  CommandFixture fixture;
  const TempFolderVariable temp(fixture.make_folder("tmp"));
  // An asset from before, which also makes the original-wrap key the killed run will share.
  ASSERT_EQ(pick(fixture, testing::write_transfer(fixture.make_folder("earlier"),
                                                  {{.name = "old.qvrproof", .media = "from before"}})),
            "1");
  ASSERT_TRUE(fixture.call("import_phone_transfer"));
  // The assets from before the killed run, for the later checks that they survive.
  const auto before = catalogue().assets;

  const auto folder = fixture.make_folder("phone");
  const auto transfer = testing::write_transfer(folder, {{.name = "1.qvrproof", .media = "first"},
                                                         {.name = "2.qvrproof", .media = "second"},
                                                         {.name = "3.qvrproof", .media = "third"}});
  ASSERT_EQ(pick(fixture, transfer), "3");
  // A pipe lets the child tell the parent that it has reached the point where it stops.
  int stopped[2];
  ASSERT_EQ(::pipe(stopped), 0);
  const pid_t child = fork();
  // The child works on its own forked copy of the fixture and the transfer state.
  if (child == 0) {
    // The import, stopped for good once the second file's seal has made its package folder.
    int seals = 0;
    const seal::SealContext sealing{.key_store = fixture.app().key_store, .after_step = [&](seal::SealStep step) {
                                      // The first kFolderMade only counts; the second, for the
                                      // second file's seal, writes one byte and pauses until it is
                                      // killed.
                                      if (step != seal::SealStep::kFolderMade || ++seals < 2) return;
                                      const char byte = 1;
                                      (void)!::write(stopped[1], &byte, 1);
                                      for (;;) ::pause();
                                    }};
    NoEvents events;
    (void)import_phone_transfer(fixture.app().transfer_state, events, sealing);
    // Reached only if the import returns without hitting the hook; the parent then finds an exit
    // rather than a signal, and the test fails.
    _exit(3);
  }
  ::close(stopped[1]);
  char byte = 0;
  ASSERT_EQ(::read(stopped[0], &byte, 1), 1);
  ::close(stopped[0]);
  // While the child is paused, exactly one work folder exists.
  EXPECT_EQ(work_folders(temp.path()).size(), 1u);
  // SIGKILL leaves the child no chance to clean up, so the Archive is seen as a crash would leave
  // it.
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  expect_kept(before, catalogue());
  // One more asset, the first file; the second file's part-made package did not reach the
  // catalogue, and every original still opens.
  EXPECT_EQ(catalogue().assets.size(), before.size() + 1);
  expect_originals_open(fixture.app().key_store, fixture.make_folder("opened"));

  // The pending transfer went with the killed run's copy of the state; here it is still pending.
  auto pending = take_pending_transfer(fixture.app().transfer_state);
  ASSERT_TRUE(pending);
  ASSERT_EQ(pick(fixture, transfer), "3");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  const json result = json::parse(*answer);
  EXPECT_EQ(result["failed"], json::array());
  EXPECT_EQ(result["imported"].size() + result["alreadyPresent"].size(), 3u);
  // No failures: the first file, sealed by the killed run, comes back as already present.
  EXPECT_EQ(result["alreadyPresent"][0], pending->files[0].fingerprint);
  EXPECT_EQ(work_folders(temp.path()), std::vector<std::string>{});
  expect_kept(before, catalogue());
  EXPECT_EQ(catalogue().assets.size(), before.size() + 3);
  expect_originals_open(fixture.app().key_store, fixture.make_folder("opened-after"));
  EXPECT_EQ(fixture.call("remove_transfer_files"), "4");
}

// Which location is put on the small drive.
enum class FullDrive { kTemporaryFolder, kArchiveRoot };

class ImportPhoneTransferOnAFullDrive : public ::testing::TestWithParam<FullDrive> {};

TEST_P(ImportPhoneTransferOnAFullDrive, TheFileThatDoesNotFitFailsWithTheSystemsTextAndTheOthersAreImported) {
  std::string refusal;
  // Mounting may be refused, for example without permission; the test is then skipped with the
  // reason.
  auto drive = testing::TmpfsDrive::mount(&refusal);
  if (!drive) GTEST_SKIP() << refusal;
  CommandFixture fixture;
  const auto earlier =
      testing::write_transfer(fixture.make_folder("earlier"), {{.name = "old.qvrproof", .media = "from before"}});
  // The drive holds 4 MiB: the big file cannot fit.
  const auto folder = fixture.make_folder("phone");
  const auto transfer =
      testing::write_transfer(folder, {{.name = "small-1.qvrproof", .media = "small one"},
                                       {.name = "big.qvrproof", .media = std::string(5 * 1024 * 1024, 'b')},
                                       {.name = "small-2.qvrproof", .media = "small two"}});
  const bool full_temp = GetParam() == FullDrive::kTemporaryFolder;
  const TempFolderVariable temp(full_temp ? drive->path() / "tmp" : fixture.make_folder("tmp"));
  std::filesystem::create_directories(temp.path());
  // With kArchiveRoot, the Archive location is moved to the drive before anything is imported.
  if (!full_temp) {
    std::filesystem::create_directories(drive->path() / "archive");
    auto data_dir = app_data_dir();
    ASSERT_TRUE(data_dir) << data_dir.error();
    ASSERT_TRUE(archive::write_archive_location(*data_dir, drive->path() / "archive"));
  }
  // The earlier import lands in whichever Archive location is set, so `before` comes from the
  // drive in the kArchiveRoot case.
  ASSERT_EQ(pick(fixture, earlier), "1");
  ASSERT_TRUE(fixture.call("import_phone_transfer"));
  const auto before = catalogue().assets;

  ASSERT_EQ(pick(fixture, transfer), "3");
  const auto answer = fixture.call("import_phone_transfer");
  ASSERT_TRUE(answer) << answer.error();
  const json result = json::parse(*answer);
  ASSERT_EQ(result["failed"].size(), 1u) << *answer;
  EXPECT_EQ(result["failed"][0]["name"], "big.qvrproof");
  // The failure reason contains the system's text for ENOSPC.
  EXPECT_NE(result["failed"][0]["reason"].get<std::string>().find(system_error_text(ENOSPC)), std::string::npos)
      << result["failed"][0]["reason"];
  EXPECT_EQ(result["imported"].size(), 2u);
  // The temporary folder is empty even after a write that ran out of space.
  EXPECT_EQ(testing::list_folder(temp.path()), std::vector<std::string>{});
  expect_kept(before, catalogue());
  EXPECT_EQ(fixture.call("remove_transfer_files").error(), "There is no finished phone import to clean up.");
}

INSTANTIATE_TEST_SUITE_P(Drives, ImportPhoneTransferOnAFullDrive,
                         ::testing::Values(FullDrive::kTemporaryFolder, FullDrive::kArchiveRoot));

}  // namespace
}  // namespace zd
