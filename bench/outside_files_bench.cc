// Outside files made hostile, each met through the program's command table (or, for the journals of a seal, the
// step every start runs) in a process of its own; goal: each within its wall and CPU time and its peak resident
// memory, 10 s and 512 MB for the earlier rounds' lines, 2 s and 200 MB (the goal of every outside read of a few
// megabytes) for the later.
//   end records:  a zip whose last 64 KiB repeat its end record: a browser backup of 3.5 KB holding a package of
//                 200 entries (87 KB) that does, imported; that package verified, and restored from a backup folder;
//                 browser backups of 2,000 and 20,000 entries that do, and of 2,000 whose end records declare 0
//                 entries, imported. Each is refused, the package left out (libzip read the directory once for each
//                 end record). End records that differ: a browser backup of 2,000 entries followed by 2,978 declaring
//                 2,001 to 4,978 entries, and by 2,978 declaring 1 to 2,978 bytes more, imported; a package of 200
//                 entries followed by end records declaring more, verified: each refused. A browser backup of 20,000
//                 entries whose comment copies its end record, imported (libzip reads its directory twice).
//   archives.json: on the drive of an Archive whose packages are not there: 512 MiB of NUL bytes (sparse), at a
//                 listing and at the next (judged once); 16 MiB of ids, at a listing and with an Archive named there
//                 (refused: more than one file may hold); 900 KB of ids, compact, and one more named there.
//   proof meta:   a proof file whose meta is 8 MiB of [{},{},...], verified (refused), and the same as the sealed
//                 original of a package on the drive of an Archive that names it, at a listing (proves nothing).
//   tags.json:    sparse files of NUL bytes, 100 MB read and edited and 1 GiB read: each refused unanswered. Not in
//                 the writer's form, edited: 8 MiB of {} and of "x" in one entry (refused: longer than a list of tags),
//                 and 8 MiB of entries of {} (written again).
//   checked-originals.txt: 16 MiB and 64 MiB of line ends, at the first listing of an Archive of 1,000 assets.
//   journals:     a seal's journal and a backup's, each with a hole of 63 MiB of NUL bytes after its first record,
//                 at a start and at a backup; two restores' and two deletes' journals with a hole of 6 MB each (within
//                 the bound of records), at a start: each set aside.
//   staging folders: a backup into a folder whose receipt lists 20,000 files beside 50 and 200 staging folders no
//                 record names, and one of 50,000 beside 50 (each a copy of that receipt and an index.json put aside
//                 that is not it), and one whose index.json is put aside beside 400 staging folders each keeping a
//                 sparse index.json of 64 MiB (refused).
//   preview record: 4 MiB of entries and 1,000 preview folders it does not name, left more than a minute ago,
//                 at a listing, which looks each up in the record.
// Every run makes its own headless program (commands/testing/command_fixture.h); the zips come from the tests'
// independent writer, into a folder under $TMPDIR (default /var/tmp), removed at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "access/read_allow_list.h"
#include "archive/drives.h"
#include "archive/pending_removals.h"
#include "archive/storage_identity.h"
#include "archive/tags_file.h"
#include "backup/backup_format.h"
#include "backup/restore_journal.h"
#include "base/testing/settled_stamp.h"
#include "bench_main.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/command_fixture.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "original/checked_originals.h"
#include "original/original_texts.h"
#include "proof_format/src/lib/format.h"
#include "original/preview_record.h"
#include "seal/building_package.h"
#include "util/file_digest.h"
#include "util/journal_file.h"

namespace {

namespace fs = std::filesystem;
using namespace zd::bench;
using zd::testing::CommandFixture;

fs::path bench_folder() { return scratch_folder("outside_files_bench"); }

fs::path end_record_file(std::string_view name) {
  const fs::path folder = bench_folder() / "end-records";
  if (!fs::exists(folder / name)) {
    const std::string command =
        "python3 '" ZD_BROWSER_ZIPS "/make_browser_zips.py' '" + folder.string() + "' end-records";
    check(std::system(command.c_str()) == 0, "the zip writer failed");
  }
  return folder / name;
}

// An Archive root holding a catalogue of `assets` packages (folders not written), saved as the program saves it.
void write_catalogue_of(const CommandFixture& program, std::size_t assets) {
  auto catalogue = generated_catalogue(assets, 0);
  zd::testing::write_catalogue(program.default_archive_root(), catalogue);
}

void write_sparse(const fs::path& file, std::uintmax_t bytes, std::string_view head = {}) {
  fs::create_directories(file.parent_path());
  zd::testing::write_file(file, head);
  fs::resize_file(file, bytes);
}

// A journal for `root` of the kind with one record, then a hole of `hole` bytes.
void write_damaged_journal(const fs::path& root, const zd::JournalKind& kind,
                           std::uintmax_t hole = std::uintmax_t{63} << 20) {
  fs::create_directories(root);
  const std::vector<std::string> record(kind.fields_per_record, "field");
  const auto journal = zd::write_journal(root, kind, record);
  check(journal.has_value(), "the journal could not be written");
  fs::resize_file(*journal, fs::file_size(*journal) + hole);
}

// The kinds of journal as the program writes them.
constexpr zd::JournalKind kSealJournal{
    .prefix = "seal-", .suffix = ".journal", .magic = "ZDSEAL3\n", .fields_per_record = 6, .most_records = 1};
constexpr zd::JournalKind kBackupJournal{
    .prefix = ".backup-", .suffix = ".journal", .magic = "ZDBK2\n", .fields_per_record = 6, .most_records = 1};
constexpr zd::JournalKind kRestoreJournal{".placing-", ".journal", "ZDRS4\n", 7};
constexpr zd::JournalKind kRemovalJournal{
    .prefix = ".removal-", .suffix = ".journal", .magic = "ZDRM1\n", .fields_per_record = 5, .most_records = 1};

// What a line must keep within: its wall and CPU time, and its peak resident memory.
struct Goal {
  double seconds;
  double megabytes;
};
// The earlier rounds' bound, and the program's goal for every outside read of a few megabytes.
constexpr Goal kEarlierGoal{10, 512};
constexpr Goal kOutsideReadGoal{2, 200};

struct OutsideCase {
  const char* counter;
  const char* what;
  // Before the timed run, in this process; what it does there is inherited by the run's.
  std::function<void(CommandFixture&)> prepare;
  std::function<void(CommandFixture&)> run;
  Goal goal = kEarlierGoal;
};

// The answer of the command, which must be `expected` (an error text as "error: ...").
void expect_answer(CommandFixture& program, std::string_view command, const nlohmann::json& args,
                   std::string_view expected) {
  const auto answer = program.call(command, args);
  check((answer ? *answer : "error: " + answer.error()) == expected, std::string(command).c_str());
}

// The zip chosen in the dialog of the import that follows.
std::function<void(CommandFixture&)> choose(std::string_view zip) {
  return [zip](CommandFixture& program) {
    program.dialogs().add_answers({zd::ScriptedAnswer::chosen({end_record_file(zip)})});
  };
}

std::function<void(CommandFixture&)> import_refused(std::string_view text) {
  return [text](CommandFixture& program) {
    expect_answer(program, "import_browser_backup", nlohmann::json::object(), "error: " + std::string(text));
  };
}

// The package `zip` and an original beside it, both granted as the open dialog grants them, for a verify.
std::function<void(CommandFixture&)> verify_prepared(std::string_view zip) {
  return [zip](CommandFixture& program) {
    fs::copy_file(end_record_file(zip), program.home() / "package.zip");
    zd::testing::write_file(program.home() / "original.mov", "original");
    zd::allow_read(program.allow_list(), program.home() / "package.zip");
    zd::allow_read(program.allow_list(), program.home() / "original.mov");
  };
}

std::function<void(CommandFixture&)> verify_refused(std::string_view text) {
  return [text](CommandFixture& program) {
    expect_answer(program, "verify_proof_package",
                  {{"packagePath", (program.home() / "package.zip").string()},
                   {"originalPath", (program.home() / "original.mov").string()}},
                  "error: " + std::string(text));
  };
}

// The storage root of a drive folder in the home that holds an Archive of the catalogue, none of its packages there.
fs::path drive_root(const CommandFixture& program) {
  return program.home() / "Drive" / zd::archive::kStorageFolderName;
}

// A catalogue of `assets` assets, all in one Archive kept on that drive.
zd::archive::ArchiveIndex catalogue_on_the_drive(const CommandFixture& program, std::size_t assets) {
  auto catalogue = generated_catalogue(assets, 0);
  zd::archive::Archive archive;
  archive.id = "kept-on-the-drive";
  archive.name = "On the drive";
  archive.collection_id = catalogue.collections.front().id;
  archive.created_at = "2024-01-01T00:00:00.000Z";
  archive.storage_path = (program.home() / "Drive").string();
  catalogue.archives.push_back(archive);
  for (zd::archive::Asset& asset : catalogue.assets) {
    asset.archive_id = archive.id;
    asset.collection_id = archive.collection_id;
  }
  zd::testing::write_catalogue(program.default_archive_root(), catalogue);
  fs::create_directories(drive_root(program));
  return catalogue;
}

// That catalogue of no assets, the drive's archives.json written by `write`.
std::function<void(CommandFixture&)> identity_file(const std::function<void(const fs::path&)>& write) {
  return [write](CommandFixture& program) {
    catalogue_on_the_drive(program, 0);
    write(drive_root(program) / zd::archive::kStorageIdentityFileName);
  };
}

// `bytes` of ids of a UUID's form, compact, in one list.
void write_dense_ids(const fs::path& file, std::size_t bytes) {
  std::uint64_t state = 7;
  std::string text = R"({"archives":[)";
  while (text.size() < bytes) text += '"' + uuid_like(state) + "\",";
  text.back() = ']';
  zd::testing::write_file(file, text + "}");
}

// A proof file whose meta is 8 MiB of [{},{},...], as its header declares: read in the clear before any key.
void write_proof_of_empty_objects(const fs::path& file) {
  std::string meta = "[{}";
  while (meta.size() + 4 <= proof_format::kMaxMetaBytes) meta += ",{}";
  meta += "]";
  std::string header("QVRPROOF\0\x02", 10);
  for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>(meta.size() >> shift);
  fs::create_directories(file.parent_path());
  zd::testing::write_file(file, header + meta);
}

void write_tags(const CommandFixture& program, const std::string& text) {
  fs::create_directories(program.default_archive_root());
  zd::testing::write_file(program.default_archive_root() / zd::archive::kTagsFileName, text);
}

// tags.json of about 8 MiB: `head`, then `element` and a comma again and again, then `tail`.
std::function<void(CommandFixture&)> tags_of(std::string head, std::string element, std::string tail) {
  return [head, element, tail](CommandFixture& program) {
    std::string text = head;
    while (text.size() < (std::size_t{8} << 20)) text += element + ",";
    text.back() = ' ';
    write_tags(program, text + tail);
  };
}

void edit_tags_refused(CommandFixture& program) {
  expect_answer(program, "update_archive_tags", {{"assetId", "b"}, {"tags", {"x"}}, {"merge", true}},
                "error: " + std::string(zd::archive::kTagsEntryTooLongText));
}

// A chosen folder holding an earlier backup of the catalogue of no assets, as the writer lays one out (its index.json
// the Archive root's), whose receipt lists `listed` files more; and `staging` staging folders no record names, each
// holding a copy of that receipt and, put aside, an index.json of `aside_bytes` (sparse) that is not the one listed.
// Without `keep_index`, the index.json is not in place, as a cut-off move-in leaves it.
fs::path shared_backup_folder(CommandFixture& program, std::size_t listed, std::size_t staging,
                              std::uintmax_t aside_bytes, bool keep_index) {
  write_catalogue_of(program, 0);
  const fs::path folder = program.make_folder("shared");
  const std::string index = zd::testing::file_bytes(program.default_archive_root() / "index.json");
  std::uint64_t state = 11;
  std::string files = R"([{"path":"index.json","sha256":")" + zd::sha256_hex(index) + "\"}";
  for (std::size_t i = 0; i < listed; ++i) {
    files += R"(,{"path":"assets/)" + uuid_like(state) + R"(/package.qvn","sha256":")" +
             random_text(state, "0123456789abcdef", 64) + "\"}";
  }
  const std::string receipt = R"({"collectionName":null,"createdAt":"2026-01-01T00:00:00.000Z","files":)" + files +
                              R"(],"kind":"zizarodudava-archive-backup","version":1})";
  if (keep_index) zd::testing::write_file(folder / "index.json", index);
  zd::testing::write_file(folder / "receipt.json", receipt);
  for (std::size_t i = 0; i < staging; ++i) {
    const fs::path planted = folder / (".backup-new-" + uuid_like(state));
    zd::testing::write_file(planted / "receipt.json", receipt);
    write_sparse(planted / ".replaced" / "index.json", aside_bytes, "planted");
  }
  return folder;
}

// A backup of the catalogue into such a folder, answering `expected`.
std::function<void(CommandFixture&)> backup_into_shared(std::size_t listed, std::size_t staging,
                                                        std::uintmax_t aside_bytes, bool keep_index) {
  return [=](CommandFixture& program) {
    const fs::path folder = shared_backup_folder(program, listed, staging, aside_bytes, keep_index);
    program.dialogs().add_answers({zd::ScriptedAnswer::chosen({folder})});
  };
}

void backup_refused(CommandFixture& program, const std::string& text) {
  expect_answer(program, "backup_archive_collection", {{"collectionId", nullptr}}, "error: " + text);
}

void backup_made(CommandFixture& program) {
  check(program.call("backup_archive_collection", {{"collectionId", nullptr}}).has_value(), "the backup failed");
}

void list(CommandFixture& program) { check(program.call("list_local_archive").has_value(), "the listing failed"); }

// An Archive of 1,000 assets whose checked-originals.txt is `bytes` line ends.
std::function<void(CommandFixture&)> checked_line_ends(std::size_t bytes) {
  return [bytes](CommandFixture& program) {
    write_catalogue_of(program, 1000);
    zd::testing::write_file(program.default_archive_root() / zd::original::kCheckedOriginalsFileName,
                            std::string(bytes, '\n'));
  };
}

const std::vector<OutsideCase>& cases() {
  static const std::vector<OutsideCase> all = {
      {"package_end_records_import", "a browser backup holding a package whose end record fills its last 64 KiB",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         choose("package-of-repeated-end-records.zip")(program);
       },
       [](CommandFixture& program) { expect_answer(program, "import_browser_backup", nlohmann::json::object(), "0"); }},
      {"package_end_records_verify", "that package verified", verify_prepared("repeated-end-package.zip"),
       verify_refused("This package is missing manifest.json.")},
      {"package_end_records_restore", "that package restored from a backup folder",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         program.dialogs().add_answers(
             {zd::ScriptedAnswer::chosen({end_record_file("backup-of-repeated-end-package")})});
       },
       [](CommandFixture& program) {
         expect_answer(program, "restore_archive_collection", nlohmann::json::object(), "0");
       }},
      {"end_records_2000", "a browser backup of 2,000 entries whose end record fills its last 64 KiB",
       choose("repeated-end-records-2000.zip"), import_refused("This file is not an Archive backup.")},
      {"end_records_20000", "the same of 20,000 entries", choose("repeated-end-records-20000.zip"),
       import_refused("This file is not an Archive backup.")},
      {"end_records_of_0", "the same of 2,000 entries, its end records declaring 0",
       choose("end-records-declaring-0.zip"), import_refused("This file is not an Archive backup.")},
      {"differing_end_records", "a browser backup of 2,000 entries and 2,978 end records declaring 2,001..4,978",
       choose("end-records-declaring-more-2000.zip"), import_refused("This file is not an Archive backup."),
       kOutsideReadGoal},
      {"longer_end_records", "the same, its end records declaring a directory 1..2,978 bytes longer",
       choose("end-records-longer-2000.zip"), import_refused("This file is not an Archive backup."),
       kOutsideReadGoal},
      {"differing_end_package_verify", "a package of 200 entries whose end records declare more, verified",
       verify_prepared("differing-end-package.zip"), verify_refused("This package is missing manifest.json."),
       kOutsideReadGoal},
      {"comment_copy_import", "a browser backup of 20,000 entries whose comment copies its end record, imported",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         choose("comment-copies-end-record-20000.zip")(program);
       },
       [](CommandFixture& program) { expect_answer(program, "import_browser_backup", nlohmann::json::object(), "1"); },
       kOutsideReadGoal},
      {"identity_512MiB", "an archives.json of 512 MiB of NUL bytes on an Archive's drive, at a listing",
       identity_file([](const fs::path& file) { write_sparse(file, std::uintmax_t{512} << 20); }), list,
       kOutsideReadGoal},
      {"identity_512MiB_again", "the same, at the next listing",
       [](CommandFixture& program) {
         identity_file([](const fs::path& file) { write_sparse(file, std::uintmax_t{512} << 20); })(program);
         zd::testing::wait_until_settled(drive_root(program) / zd::archive::kStorageIdentityFileName);
         // As a listing judges it, here in the process the next listing runs in (which a command's threads are not).
         (void)zd::archive::salvage_storage_identity_of(drive_root(program));
       },
       list, kOutsideReadGoal},
      {"identity_16MiB_ids", "an archives.json of 16 MiB of ids on an Archive's drive, at a listing",
       identity_file([](const fs::path& file) { write_dense_ids(file, std::size_t{16} << 20); }), list,
       kOutsideReadGoal},
      {"identity_16MiB_ids_merge", "the same, an Archive named there",
       identity_file([](const fs::path& file) { write_dense_ids(file, std::size_t{16} << 20); }),
       [](CommandFixture& program) {
         const auto named =
             zd::archive::name_in_storage_root(drive_root(program), {.archives = {"new"}, .locations = {}});
         check(!named && named.error() == zd::archive::kStorageRootFullText, "the merge was not refused");
       },
       kOutsideReadGoal},
      {"identity_900KB_and_one", "an archives.json of 900 KB of ids, compact, and one more named there",
       identity_file([](const fs::path& file) { write_dense_ids(file, 900'000); }),
       [](CommandFixture& program) {
         check(zd::archive::name_in_storage_root(drive_root(program), {.archives = {"new"}, .locations = {}})
                   .has_value(),
               "the id was not named");
         check(zd::archive::read_storage_identity(drive_root(program)).has_value(), "the file is not read again");
       },
       kOutsideReadGoal},
      {"proof_meta_verify", "a proof file whose meta is 8 MiB of [{},{},...], verified",
       [](CommandFixture& program) {
         write_proof_of_empty_objects(program.home() / "meta.qvrproof");
         zd::allow_read(program.allow_list(), program.home() / "meta.qvrproof");
       },
       [](CommandFixture& program) {
         expect_answer(program, "verify_qvrproof",
                       {{"path", (program.home() / "meta.qvrproof").string()}, {"unlockKey", "key"}},
                       "error: This is not a readable proof package: header too large");
       },
       kOutsideReadGoal},
      {"proof_meta_listing", "that file as the sealed original of a package on an Archive's drive, at a listing",
       [](CommandFixture& program) {
         const auto catalogue = catalogue_on_the_drive(program, 1);
         write_proof_of_empty_objects(drive_root(program) / "assets" / catalogue.assets.front().id /
                                      zd::original::kProofFileName);
       },
       list, kOutsideReadGoal},
      {"tags_100MB_read", "a tags.json of 100 MB of NUL bytes, read",
       [](CommandFixture& program) {
         write_sparse(program.default_archive_root() / zd::archive::kTagsFileName, 100'000'000);
       },
       [](CommandFixture& program) {
         expect_answer(program, "read_archive_tags", nlohmann::json::object(), R"("{}")");
       }},
      {"tags_100MB_edit", "the same, edited",
       [](CommandFixture& program) {
         write_sparse(program.default_archive_root() / zd::archive::kTagsFileName, 100'000'000);
       },
       [](CommandFixture& program) {
         expect_answer(program, "update_archive_tags", {{"assetId", "a1"}, {"tags", {"x"}}, {"merge", true}},
                       "error: " + std::string(zd::archive::kTagsControlCharacterText));
       }},
      {"tags_1GiB_read", "a tags.json of 1 GiB of NUL bytes, read",
       [](CommandFixture& program) {
         write_sparse(program.default_archive_root() / zd::archive::kTagsFileName, std::uintmax_t{1} << 30);
       },
       [](CommandFixture& program) {
         expect_answer(program, "read_archive_tags", nlohmann::json::object(), R"("{}")");
       }},
      {"tags_8MiB_objects", "a tags.json not in the writer's form holding 8 MiB of {} in one entry, edited",
       tags_of(R"({"a": [)", "{}", "]}"), edit_tags_refused, kOutsideReadGoal},
      {"tags_8MiB_texts", "the same of 8 MiB of \"x\"", tags_of(R"({"a": [)", R"("x")", "]}"), edit_tags_refused,
       kOutsideReadGoal},
      {"tags_8MiB_entries", "a tags.json of 8 MiB of entries of {} not in the writer's form, edited",
       [](CommandFixture& program) {
         std::string text = "{";
         for (int i = 0; text.size() < (std::size_t{8} << 20); ++i) text += "\"k" + std::to_string(i) + "\": {}, ";
         write_tags(program, text + R"("z": []})");
       },
       [](CommandFixture& program) {
         check(program.call("update_archive_tags", {{"assetId", "b"}, {"tags", {"x"}}, {"merge", true}}).has_value(),
               "the edit failed");
       },
       kOutsideReadGoal},
      {"checked_16MiB", "a checked-originals.txt of 16 MiB of line ends, at the first listing of 1,000 assets",
       checked_line_ends(16 << 20), list},
      {"checked_64MiB", "the same of 64 MiB", checked_line_ends(64 << 20), list},
      {"seal_journal", "a seal's journal with a hole of 63 MiB, at a start",
       [](CommandFixture& program) {
         write_damaged_journal(program.data_dir(), kSealJournal);
       },
       [](CommandFixture& program) { zd::seal::remove_interrupted_seals(program.data_dir()); }},
      {"backup_journal", "a backup's journal with a hole of 63 MiB, at a backup",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         write_damaged_journal(program.data_dir(), kBackupJournal);
         program.dialogs().add_answers({zd::ScriptedAnswer::chosen({program.make_folder("backups") / "new"})});
       },
       [](CommandFixture& program) {
         check(program.call("backup_archive_collection", {{"collectionId", nullptr}}).has_value(),
               "the backup failed");
       }},
      {"restore_journals_6MB", "two restores' journals, each with a hole of 6 MB, at a start",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         for (int i = 0; i < 2; ++i) write_damaged_journal(program.default_archive_root(), kRestoreJournal, 6'000'000);
       },
       [](CommandFixture& program) { zd::backup::repair_interrupted_restores(program.default_archive_root()); },
       kOutsideReadGoal},
      {"removal_journals_6MB", "two deletes' journals, each with a hole of 6 MB, at a start",
       [](CommandFixture& program) {
         write_catalogue_of(program, 0);
         for (int i = 0; i < 2; ++i) write_damaged_journal(program.default_archive_root(), kRemovalJournal, 6'000'000);
       },
       [](CommandFixture& program) { zd::archive::finish_pending_removals_at_start(program.default_archive_root()); },
       kOutsideReadGoal},
      {"staging_50", "a backup into a folder of a receipt of 20,000 files and 50 staging folders no record names",
       backup_into_shared(20'000, 50, 7, true), backup_made,
       kOutsideReadGoal},
      {"staging_200", "the same beside 200", backup_into_shared(20'000, 200, 7, true),
       backup_made, kOutsideReadGoal},
      {"staging_50_of_50000", "the same of 50,000 files beside 50", backup_into_shared(50'000, 50, 7, true),
       backup_made, kOutsideReadGoal},
      {"staging_400_sparse_index", "its index.json put aside, beside 400 staging folders of a sparse 64 MiB index.json",
       backup_into_shared(1, 400, std::uintmax_t{64} << 20, false),
       [](CommandFixture& program) { backup_refused(program, zd::backup::not_a_backups_file_text("receipt.json")); },
       kOutsideReadGoal},
      {"preview_record_4MiB", "a preview record of 4 MiB and 1,000 preview folders it does not name, at a listing",
       [](CommandFixture& program) {
         write_catalogue_of(program, 1000);
         std::string record;
         // Just within the record's bound.
         for (int i = 0; record.size() < (4 << 20) - 64; ++i) {
           record += "0b9e5b62-3f4c-4f0e-9a51-" + std::to_string(100'000'000'000 + i) + " 2049 " +
                     std::to_string(7'000'000 + i) + "\n";
         }
         zd::testing::write_file(program.data_dir() / zd::original::kPreviewRecordFileName, record);
         const fs::path previews = program.default_archive_root() / "preview";
         const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
         for (int i = 0; i < 1000; ++i) {
           const fs::path folder = previews / ("left-" + std::to_string(i));
           fs::create_directories(folder);
           check(::utimensat(AT_FDCWD, folder.c_str(), long_ago, 0) == 0, "utimensat failed");
         }
       },
       list},
  };
  return all;
}

void BM_OutsideFiles(benchmark::State& state) {
  for (auto _ : state) {
    for (const OutsideCase& c : cases()) {
      CommandFixture program;
      c.prepare(program);
      const Timed run = timed([&] { c.run(program); });
      state.counters[std::string(c.counter) + "_s"] = run.seconds;
      state.counters[std::string(c.counter) + "_cpu_s"] = run.cpu_seconds;
      state.counters[std::string(c.counter) + "_peak_MiB"] = run.peak_mib;
    }
  }
}

BENCHMARK(BM_OutsideFiles)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr double kMiBPerMB = 1e6 / (1 << 20);

void print_lines(const RecordingReporter& reporter) {
  const auto* recorded = reporter.run("BM_OutsideFiles");
  if (recorded == nullptr) return;
  for (const OutsideCase& c : cases()) {
    const double seconds = (*recorded)[std::string(c.counter) + "_s"];
    const double cpu = (*recorded)[std::string(c.counter) + "_cpu_s"];
    const double peak_mib = (*recorded)[std::string(c.counter) + "_peak_MiB"];
    print_goal(text("%s: %s (CPU %.2f s), peak %.1f MB", c.what, duration_text(seconds).c_str(), cpu,
                    peak_mib / kMiBPerMB),
               text("<= %.0f s and %.0f MB", c.goal.seconds, c.goal.megabytes),
               seconds <= c.goal.seconds && cpu <= c.goal.seconds && peak_mib <= c.goal.megabytes * kMiBPerMB);
  }
}

}  // namespace

int main(int argc, char** argv) { return zd::bench::run_benchmarks(argc, argv, bench_folder(), print_lines); }
