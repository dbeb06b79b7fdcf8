/*
 * Tests check_backup and is_unsafe_backup_path on backups written by hand in temporary folders.
 * Each test takes a HandMadeBackup, whose receipt matches its files, spoils it in one way, and
 * compares the error text or the verified entries. opens_of counts a file's opens through inotify,
 * to show that a path listed many times is opened once. Other tests cover hard links, per-listing
 * byte limits and files found in a cut-off move-in's .replaced folder.
 */
#include "backup/backup_check.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include "backup/backup_receipt.h"
#include "base/file_descriptor.h"
#include "base/testing/temp_dir.h"
#include "util/file_digest.h"

namespace zd::backup {
namespace {

namespace fs = std::filesystem;
using zd::testing::TempDir;
using zd::testing::write_file;

// Goes through unsigned char, because std::toupper needs a value that fits one; used to show that
// a listed digest's case does not matter.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A small backup written by hand: index.json and one package, listed in a receipt.
struct HandMadeBackup {
  // The receipt lists index.json with the digest of "{}" and the package with that of "zip bytes",
  // so a check passes until a case changes a file or the list.
  HandMadeBackup() {
    write_file(dir / "index.json", "{}");
    fs::create_directories(dir / "assets" / "a1");
    write_file(dir / "assets/a1/package.qvn", "zip bytes");
    files = {{"index.json", sha256_hex(std::string_view("{}"))},
             {"assets/a1/package.qvn", sha256_hex(std::string_view("zip bytes"))}};
    write_receipt();
  }
  // Rewrites receipt.json from files; a test edits files and calls this again to list other paths
  // or digests.
  void write_receipt() { write_file(dir / "receipt.json", serialize_receipt({std::nullopt, "now", files})); }
  void write_receipt_text(std::string_view text) { write_file(dir / "receipt.json", text); }

  TempDir dir;
  std::vector<BackupFile> files;
};

TEST(BackupCheck, AnswersEveryListedPathWithItsDigest) {
  HandMadeBackup b;
  b.files.push_back(b.files[1]);  // listed twice: kept once
  // An upper-case digest still matches: the checker lowers the expected digest before comparing,
  // and the verified entry keeps the lowered form, which is the form the expectation below holds.
  b.files[0].sha256 = upper(b.files[0].sha256);
  b.write_receipt();
  const auto verified = check_backup(b.dir.path());
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_EQ(*verified, (VerifiedEntries{{"assets/a1/package.qvn", {b.files[1].sha256, "assets/a1/package.qvn"}},
                                        {"index.json", {sha256_hex(std::string_view("{}")), "index.json"}}}));
}

TEST(BackupCheck, RefusesFoldersThatAreNoBackup) {
  // b only supplies the folder named in the expected texts; each case runs on a fresh backup,
  // whose folder replaces b's in those texts.
  HandMadeBackup b;
  const struct {
    const char* name;
    std::function<void(HandMadeBackup&)> make;
    std::string expected;
  } cases[] = {
      {"no receipt", [](auto& h) { fs::remove(h.dir / "receipt.json"); }, "This backup is missing its receipt."},
      {"receipt is a folder",
       [](auto& h) {
         fs::remove(h.dir / "receipt.json");
         fs::create_directory(h.dir / "receipt.json");
       },
       "This backup is missing its receipt."},
      {"receipt is a link",
       [](auto& h) {
         fs::rename(h.dir / "receipt.json", h.dir / "real.json");
         // A receipt reached through a link fails to read, so it counts as missing, as a folder in
         // its place does.
         fs::create_symlink(h.dir / "real.json", h.dir / "receipt.json");
       },
       "This backup is missing its receipt."},
      {"receipt over 64 MiB", [](auto& h) { h.write_receipt_text(std::string((64 << 20) + 1, ' ')); },
       "This backup is missing its receipt."},
      // A receipt the strict reader refuses is the backup's damaged receipt, never the reader's own words.
      {"not JSON", [](auto& h) { h.write_receipt_text("{\"kind\": "); }, "This backup's receipt is damaged."},
      {"not JSON at all", [](auto& h) { h.write_receipt_text("{x"); }, "This backup's receipt is damaged."},
      {"a byte order mark",
       [](auto& h) {
         // A byte order mark before the object makes the strict reader refuse the receipt.
         h.write_receipt_text("\xEF\xBB\xBF" + serialize_receipt({std::nullopt, "now", h.files}));
       },
       "This backup's receipt is damaged."},
      {"a lone surrogate in a path",
       [](auto& h) {
         h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup", "files": [{"path": "index\ud800.json"}]})");
       },
       "This backup's receipt is damaged."},
      {"invalid UTF-8 in a path",
       [](auto& h) {
         h.write_receipt_text("{\"kind\": \"zizarodudava-archive-backup\", \"files\": [{\"path\": \"index\xff.json\"}]}");
       },
       "This backup's receipt is damaged."},
      // The reader keeps an object's keys to find one given twice: however many there are, it keeps 64 at most.
      {"keys past 64, out of order",
       [](auto& h) {
         std::string text = R"({"kind": "zizarodudava-archive-backup", "files": [])";
         for (int key = 100000; key > 0; --key) text += ",\"k" + std::to_string(key) + "\": 0";
         h.write_receipt_text(text + "}");
       },
       "This backup's receipt is damaged."},
      {"a NUL in a listed path",
       [](auto& h) {
         // The escaped NUL reaches is_unsafe_backup_path, which refuses any path holding one; the
         // expected text shows it as U+FFFD.
         h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup", "files": [{"path": "index.json\u0000"}]})");
       },
       "The backup lists an unsafe path: index.json\uFFFD."},
      {"a file listed again as a folder",
       [](auto& h) {
         // "index.json/" names a folder, so its spelling keeps the slash and it is looked at under
         // its own key; opening the file as a folder fails, and the text names the path with its
         // slash.
         h.files.push_back({"index.json/", h.files[0].sha256});
         h.write_receipt();
       },
       "The backup is missing " + (b.dir / "index.json/").native() + "."},
      {"a listed path of 1 MB",
       [](auto& h) {
         // A 1 MB path of one part passes the part count but cannot be opened; the text names only
         // the first 200 characters of the full path, then an ellipsis.
         h.files.push_back({std::string(1 << 20, 'p'), std::string(64, '0')});
         h.write_receipt();
       },
       "The backup is missing " + (b.dir / std::string(200, 'p')).native().substr(0, 200) + "\u2026."},
      {"an array", [](auto& h) { h.write_receipt_text("[1]"); }, "This folder is not an Archive backup."},
      {"kind in another case",
       [](auto& h) { h.write_receipt_text(R"({"kind": "ZizaroduDava-archive-backup", "files": []})"); },
       "This folder is not an Archive backup."},
      {"no files", [](auto& h) { h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup"})"); },
       "This backup is missing its receipt."},
      {"files not a list",
       [](auto& h) { h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup", "files": {}})"); },
       "This backup is missing its receipt."},
      {"empty list", [](auto& h) { h.write_receipt_text(R"({"files": [], "kind": "zizarodudava-archive-backup"})"); },
       "This backup is missing its index."},
      {"element not an object",
       [](auto& h) { h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup", "files": [3]})"); },
       "The backup lists an unsafe path: ."},
      {"no digest",
       [](auto& h) {
         // The file is found, but with no digest listed it matches none, so the failure is the
         // integrity check and not the parse.
         h.write_receipt_text(R"({"kind": "zizarodudava-archive-backup", "files": [{"path": "index.json"}]})");
       },
       "The backup failed its integrity check on index.json."},
      {"flipped byte", [](auto& h) { write_file(h.dir / "assets/a1/package.qvn", "zip bytez"); },
       "The backup failed its integrity check on assets/a1/package.qvn."},
      {"entry is a link",
       [](auto& h) {
         fs::rename(h.dir / "assets/a1/package.qvn", h.dir / "elsewhere");
         // The package becomes a link to a file beside it, and open_backup_entry refuses it as not
         // a plain file.
         fs::create_symlink(h.dir / "elsewhere", h.dir / "assets/a1/package.qvn");
       },
       "The backup entry " + (b.dir / "assets/a1/package.qvn").native() + " is not a plain file."},
      {"folder is a link",
       [](auto& h) {
         fs::rename(h.dir / "assets/a1", h.dir / "a1-real");
         // A linked folder on the way fails look's walk through plain folders before the file is
         // opened, so the text names the listed path.
         fs::create_directory_symlink(h.dir / "a1-real", h.dir / "assets/a1");
       },
       "The backup entry assets/a1/package.qvn is not inside a plain folder."},
      {"entry missing", [](auto& h) { fs::remove(h.dir / "assets/a1/package.qvn"); },
       "The backup is missing " + (b.dir / "assets/a1/package.qvn").native() + "."},
  };
  for (const auto& c : cases) {
    // Every case starts from its own untouched backup, so no spoiling carries into the next.
    HandMadeBackup fresh;
    c.make(fresh);
    std::string expected = c.expected;
    // Texts that name a full path were worded for `b`; name the fresh folder instead.
    if (auto at = expected.find(b.dir.path().native()); at != std::string::npos) {
      expected.replace(at, b.dir.path().native().size(), fresh.dir.path().native());
    }
    EXPECT_EQ(check_backup(fresh.dir.path()).error(), expected) << c.name;
  }
  EXPECT_EQ(check_backup(b.dir / "missing").error(), "This folder is not an Archive backup.");
  const TempDir other;
  // A link to a good backup is still refused: is_plain_folder must hold for the folder itself
  // before its receipt is read.
  fs::create_directory_symlink(b.dir.path(), other / "link");
  EXPECT_EQ(check_backup(other / "link").error(), "This folder is not an Archive backup.");
}

TEST(BackupCheck, UnsafePathsAreRefusedBeforeAnythingIsOpened) {
  const struct {
    const char* path;
    bool unsafe;
  } cases[] = {
      {"", true},
      {"/etc/passwd", true},
      {"./index.json", true},
      {".", true},
      {"a/../b", true},
      {"assets/x/..", true},
      {"..", true},
      {"a..b", false},
      {"a//b", false},
      {"assets/x/./media/a.jpg", false},
      {"index.json/", false},
      {"a/.", false},
      {"assets/x/media/a.jpg", false},
      {"assets//x/./media/a.jpg/", false},
      {"assets/x/media/more/a.jpg", true},
      {"a/b/c/d/../e", true},
  };
  // Empty and "." parts are not counted: "assets//x/./media/a.jpg/" has four named parts and
  // passes, while a fifth part fails. Only a leading "." is refused, not "a/.".
  for (const auto& c : cases) EXPECT_EQ(is_unsafe_backup_path(c.path), c.unsafe) << c.path;

  HandMadeBackup b;
  // Listed first: the path test runs before any file is opened, and the first fault stops the
  // check.
  b.files.insert(b.files.begin(), {"../outside", std::string(64, '0')});
  b.write_receipt();
  EXPECT_EQ(check_backup(b.dir.path()).error(), "The backup lists an unsafe path: ../outside.");

  // A file that is there with its digest, but deeper than a backup ever lists one.
  HandMadeBackup deep;
  fs::create_directories(deep.dir / "assets/a1/media/deeper");
  write_file(deep.dir / "assets/a1/media/deeper/a.jpg", "{}");
  // Listed with index.json's digest, which this file also has, so only its depth can refuse it.
  deep.files.push_back({"assets/a1/media/deeper/a.jpg", deep.files[0].sha256});
  deep.write_receipt();
  EXPECT_EQ(check_backup(deep.dir.path()).error(), "The backup lists an unsafe path: assets/a1/media/deeper/a.jpg.");
}

// Empty and "." parts are passed over by the folder test, while the path is read and kept as listed.
TEST(BackupCheck, KeepsAPathAsListed) {
  HandMadeBackup b;
  // named_parts drops the doubled slash and the "." part to walk the folders, while the verified
  // map keeps the path as written.
  b.files.push_back({"assets//a1/./package.qvn", b.files[1].sha256});
  b.write_receipt();
  const auto verified = check_backup(b.dir.path());
  ASSERT_TRUE(verified) << verified.error();
  EXPECT_TRUE(verified->contains("assets//a1/./package.qvn"));
}

// Opens of a file as inotify reports them while `run` runs.
int opens_of(const fs::path& file, const std::function<void()>& run) {
  // Non-blocking, so the read loop below ends once every queued event has been read instead of
  // waiting for more.
  const FileDescriptor watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  // Opens and closes alternate, so that no two events in a row are alike and none are merged.
  if (!watch.valid() || ::inotify_add_watch(watch.get(), file.c_str(), IN_OPEN | IN_CLOSE_NOWRITE) < 0) return -1;
  run();
  int opens = 0;
  alignas(inotify_event) char events[64 * 1024];
  for (ssize_t got; (got = ::read(watch.get(), events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if ((event->mask & IN_OPEN) != 0) ++opens;
      // Each record is the fixed header plus len bytes of name, so the next record starts there.
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return opens;
}

// A path is looked at once however often and however spelled it is listed: a file listed 700,000 times was once
// opened and its folders examined for every listing.
TEST(BackupCheck, APathListedManyTimesIsLookedAtOnce) {
  HandMadeBackup b;
  const BackupFile package = b.files[1];
  // The 1000 repeats and three other spellings all reduce to one plain spelling, one key in
  // looked_, so one open is expected.
  for (int i = 0; i < 1000; ++i) b.files.push_back(package);
  for (const char* spelling : {"assets//a1/package.qvn", "assets/./a1/package.qvn", "assets/a1//package.qvn"})
    b.files.push_back({spelling, package.sha256});
  b.write_receipt();
  const int opens = opens_of(b.dir / "assets/a1/package.qvn", [&] { ASSERT_TRUE(check_backup(b.dir.path())); });
  EXPECT_EQ(opens, 1);
}

// A file is hashed once however it is reached; each listing still gets its own digest comparison and byte limit.
TEST(BackupCheck, EachListingOfOneFileIsJudgedByItsOwnRules) {
  HandMadeBackup b;
  fs::create_directories(b.dir / "assets/a1/media");
  const fs::path media = b.dir / "assets/a1/media/a.jpg";
  write_file(media, "");
  fs::resize_file(media, (64 << 20) + 1);  // within a photo's limit, past the 64 MiB of any other entry
  const std::string digest = sha256_file(media).value().sha256_hex;
  // The hard link shares the inode, so digests_ hashes the file once for both paths.
  fs::create_hard_link(media, b.dir / "assets/a1/media/b.jpg");
  b.files.push_back({"assets/a1/media/a.jpg", digest});
  b.files.push_back({"assets/a1/media/b.jpg", digest});
  b.write_receipt();
  ASSERT_TRUE(check_backup(b.dir.path())) << check_backup(b.dir.path()).error();

  // A third listing of b.jpg with a wrong digest fails on its own comparison, though the file's
  // digest is already known.
  b.files.push_back({"assets/a1/media/b.jpg", std::string(64, '0')});
  b.write_receipt();
  EXPECT_EQ(check_backup(b.dir.path()).error(), "The backup failed its integrity check on assets/a1/media/b.jpg.");
  // This spelling shares a.jpg's kept look, but backup_entry_limit gives it a limit below the
  // file's size, so digest_below refuses it as too large.
  b.files.back() = {"assets/a1/./media/a.jpg", digest};
  b.write_receipt();
  EXPECT_EQ(check_backup(b.dir.path()).error(),
            "The backup entry " + (b.dir / "assets/a1/./media/a.jpg").native() + " is too large to restore.");
}

// A move-in cut off once some older files were put aside: the receipt in place still proves the older backup, each
// file found in its place or, by its digest, at the same path in a staging folder's ".replaced". Nothing else there
// counts.
TEST(BackupCheck, FindsTheFilesACutOffMoveInPutAside) {
  // The name has the length and prefix that aside_folders requires of a staging folder.
  const std::string staging = ".backup-new-0b9e5b62-3f4c-4f0e-9a51-4f1b7d2c8e10";
  // Cuts off a move-in: the index.json in place is newer than the receipt lists, and both old
  // files sit at their listed paths under the staging folder's .replaced.
  const auto cut_off = [&](HandMadeBackup& h) {
    write_file(h.dir / "index.json", R"({"newer": true})");
    write_file(h.dir / staging / ".replaced/index.json", "{}");
    fs::create_directories(h.dir / staging / ".replaced/assets/a1");
    fs::rename(h.dir / "assets/a1/package.qvn", h.dir / staging / ".replaced/assets/a1/package.qvn");
  };
  HandMadeBackup b;
  cut_off(b);
  const auto verified = check_backup(b.dir.path());
  ASSERT_TRUE(verified) << verified.error();
  // found_at names the .replaced copy, while the digest is the one the receipt lists.
  EXPECT_EQ(*verified,
            (VerifiedEntries{
                {"assets/a1/package.qvn", {b.files[1].sha256, staging + "/.replaced/assets/a1/package.qvn"}},
                {"index.json", {b.files[0].sha256, staging + "/.replaced/index.json"}}}));

  const struct {
    const char* name;
    std::function<void(HandMadeBackup&)> spoil;
  } cases[] = {
      {"another digest", [&](auto& h) { write_file(h.dir / staging / ".replaced/index.json", "{ }"); }},
      {"beside .replaced",
       [&](auto& h) { fs::rename(h.dir / staging / ".replaced/index.json", h.dir / staging / "index.json"); }},
      {"not a staging folder's name",
       [&](auto& h) { fs::rename(h.dir / staging, h.dir / ".backup-new-mine"); }},
      {".replaced is a link",
       [&](auto& h) {
         // A .replaced reached through a link fails is_plain_folder, so aside_folders leaves it
         // out.
         fs::rename(h.dir / staging / ".replaced", h.dir / "aside");
         fs::create_directory_symlink(h.dir / "aside", h.dir / staging / ".replaced");
       }},
  };
  for (const auto& c : cases) {
    HandMadeBackup fresh;
    cut_off(fresh);
    c.spoil(fresh);
    // index.json is checked first and its copy in place is newer, so with the aside copy spoiled
    // the check fails there.
    EXPECT_EQ(check_backup(fresh.dir.path()).error(), "The backup failed its integrity check on index.json.") << c.name;
  }
}

}  // namespace
}  // namespace zd::backup
