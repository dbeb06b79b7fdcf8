// Each test runs in a process of its own under ctest: GIO reads the XDG folders once per process, and the player starts
// once per process.

#include "commands/original_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "access/read_allow_list.h"
#include "archive/assets_folder.h"
#include "archive/drives.h"
#include "base/testing/tmpfs_drive.h"
#include "commands/testing/catalogue_files.h"
#include "commands/testing/sealing.h"
#include "commands/testing/stopped_unlock.h"
#include "compare/comparison_result.h"
#include "original/original_texts.h"
#include "original/testing/sealed_package.h"
#include "package/zip_writer.h"
#include "platform/linux/testing/recording_handler.h"
#include "platform/opener.h"
#include "playback/player.h"
#include "playback/raw_client.h"
#include "proof_format/src/testing/asked_rounds.h"
#include "seal/seal_format.h"
#include "util/file_digest.h"

namespace zd {
namespace {

using nlohmann::json;
using zd::testing::list_folder;
using zd::testing::read_file;
using zd::testing::write_file;

// The refusal for an asset id the catalogue does not hold; the tests show that an id differing
// only in letter case gets it too.
constexpr std::string_view kNotInArchive = "The package is not in this Archive.";

// A program with the desktop's keyring whose files are sealed through its own seal_media_file.
class SealedAssets : public ::testing::Test {
 protected:
  // Every test fetches previews from the player, so a failure to start it stops the test before
  // anything is sealed.
  void SetUp() override { ASSERT_TRUE(start_player(0)); }

  // Seals `content` as a file named `filename`; the asset as the catalogue filed it.
  archive::Asset add(const std::string& content, const std::string& filename) {
    // Throws rather than asserting so the helper can return a value; gtest reports the uncaught
    // exception as a failure of the test.
    auto sealed = zd::testing::seal_new_file(program_, filename, content);
    if (!sealed) throw std::runtime_error("sealing failed: " + sealed.error());
    return sealed->asset;
  }

  // Changes the catalogued asset with this id, or files a new one when `id` is not catalogued.
  void recatalogue(const std::string& id, const std::function<void(archive::Asset&)>& change) {
    // The whole catalogue is read, one record is edited and all of it is written back, so the
    // program sees the change on its next read.
    archive::ArchiveIndex index = zd::testing::read_catalogue(root());
    auto found = std::ranges::find(index.assets, id, &archive::Asset::id);
    if (found == index.assets.end()) {
      // A missing id gets a sample record filed in the first archive, which lets a test name an id
      // the catalogue lists but that was never sealed.
      index.assets.push_back(zd::testing::sample_asset(id, index.archives.front()));
      // push_back may reallocate and invalidate `found`, so the iterator is taken again from end()
      // instead of being kept.
      found = index.assets.end() - 1;
    }
    change(*found);
    zd::testing::write_catalogue(root(), index);
  }

  zd::testing::CommandFixture& program() { return program_; }
  std::filesystem::path root() const { return program_.default_archive_root(); }
  // The verified copy of an original is kept under preview, in one folder per asset id, under the
  // catalogued file name.
  std::filesystem::path preview_of(const archive::Asset& asset) const {
    return root() / "preview" / asset.id / asset.filename;
  }

  // The empty braces are the scripted dialog answers, none to begin with; the key store is the
  // desktop's keyring.
  zd::testing::CommandFixture program_{{}, zd::testing::KeyStoreKind::kKeyring};
};

// One HTTP answer split at its blank line; the head keeps its last CRLF, so each header line, the
// last included, ends with \r\n.
struct Served {
  std::string head;
  std::string body;
};

Served fetch(const std::string& url) {
  // A URL without the player's /p/ path comes back as the head, so a failed check on type or body
  // shows the URL itself.
  if (url.find("/p/") == std::string::npos) return {"no player URL: " + url, {}};
  const std::string target = url.substr(url.find("/p/"));
  // A raw request rather than an HTTP client, so the head comes back byte for byte as the player
  // wrote it.
  const std::string answer =
      zd::testing::request_raw(zd::testing::url_port(url), "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // Without a blank line there is no complete head: the whole answer goes in head and the body is
  // empty.
  const std::size_t end = answer.find("\r\n\r\n");
  if (end == std::string::npos) return {answer, {}};
  // For a blank line found at offset 40, the head is bytes 0 to 41 with its final CRLF, and the
  // body starts at byte 44.
  return {answer.substr(0, end + 2), answer.substr(end + 4)};
}

std::string content_type(const Served& served) {
  const std::size_t start = served.head.find("Content-Type: ");
  if (start == std::string::npos) return {};
  // 14 is the length of "Content-Type: "; the value runs to the end of its line, so "Content-Type:
  // text/plain\r\n" gives "text/plain". The search is case-sensitive, and a missing header gives
  // an empty string.
  return served.head.substr(start + 14, served.head.find("\r\n", start) - start - 14);
}

// A Word document of one paragraph: the three parts a reader needs, in a stored zip.
std::string minimal_docx(std::string_view text) {
  // Content types: .rels and .xml parts by default, with the main document part overridden to the
  // word-processing type.
  const std::string types =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" )"
      R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
  // The package relationship that points a reader at word/document.xml as the office document.
  const std::string rels =
      R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
      R"(Target="word/document.xml"/></Relationships>)";
  // `text` goes into w:t without escaping, so callers pass text with no XML special characters.
  const std::string document = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                               R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                               R"(<w:body><w:p><w:r><w:t>)" +
                               std::string(text) + R"(</w:t></w:r></w:p></w:body></w:document>)";
  // A view over the string's bytes, valid only while the string lives; types, rels and document
  // all outlive the zip write.
  const auto bytes = [](const std::string& s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  const std::vector<ZipEntry> entries{
      {"[Content_Types].xml", bytes(types)}, {"_rels/.rels", bytes(rels)}, {"word/document.xml", bytes(document)}};
  // value() throws if the zip cannot be written, which fails the test that asked for the document.
  const auto zip = write_stored_zip(entries).value();
  return std::string(zip.begin(), zip.end());
}

// An error answer becomes text starting "error: ", so later URL checks fail with the error in
// view; a success is a JSON string holding the URL.
std::string url_of(const Result<std::string>& answer) {
  if (!answer) return "error: " + answer.error();
  return json::parse(*answer).get<std::string>();
}

TEST_F(SealedAssets, PreviewsServeTheVerifiedCopyWithItsOwnType) {
  const std::string pdf = "%PDF-1.4 not much of a pdf";
  const auto scan = add(pdf, "scan.pdf");
  const auto notes = add("plain words\n", "notes.txt");
  // The catalogue files a .txt as a document, so this check covers a document served without
  // conversion.
  ASSERT_EQ(notes.media_kind, "document");

  const std::string pdf_url = url_of(program().call("open_original_preview", {{"assetId", scan.id}}));
  // rfind at position 0 tests only the prefix: the URL must point at the loopback address with a
  // port.
  ASSERT_EQ(pdf_url.rfind("http://127.0.0.1:", 0), 0u) << pdf_url;
  const Served served_pdf = fetch(pdf_url);
  EXPECT_EQ(content_type(served_pdf), "application/pdf");
  // The body must be the sealed bytes exactly, not just a file of the same type.
  EXPECT_EQ(served_pdf.body, pdf);

  const std::string text_url = url_of(program().call("open_original_preview", {{"assetId", notes.id}}));
  const Served served_text = fetch(text_url);
  EXPECT_EQ(content_type(served_text), "text/plain; charset=utf-8");
  EXPECT_EQ(served_text.body, "plain words\n");
  // Each call registers the file anew.
  EXPECT_NE(url_of(program().call("open_original_preview", {{"assetId", notes.id}})), text_url);
}

// A restored record may call any file a "pdf": a page is then served as bytes, in a sandbox, never as a page.
TEST_F(SealedAssets, APreviewIsServedOnlyAsItsKindAllows) {
  // Served as HTML, this script would run; served as bytes, it stays text.
  const std::string page = "<script>document.title = 'owned'</script>";
  const auto named_page = add(page, "invoice.html");
  const auto posing = add(page, "invoice.pdf");
  for (const auto& asset : {named_page, posing}) {
    // Both records are relabelled pdf whatever their name says, and both still come back as
    // octet-stream, so neither the catalogued kind nor the .pdf name makes these bytes be served
    // as a PDF.
    recatalogue(asset.id, [](archive::Asset& record) { record.media_kind = "pdf"; });
    const Served served = fetch(url_of(program().call("open_original_preview", {{"assetId", asset.id}})));
    EXPECT_EQ(content_type(served), "application/octet-stream") << asset.filename;
    // nosniff stops a browser from guessing HTML from the bytes, and the sandbox policy keeps any
    // rendered page from running script.
    EXPECT_NE(served.head.find("X-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(served.head.find("Content-Security-Policy: sandbox\r\n"), std::string::npos);
    EXPECT_EQ(served.body, page);
  }
}

// The file's time set an hour back, and answered: a page written again shows a later time, however coarse the
// clock the file system stamps files with.
std::filesystem::file_time_type stamp_an_hour_ago(const std::filesystem::path& file) {
  const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  std::filesystem::last_write_time(file, then);
  // The stored time is read back rather than returning `then`, because the file system may round
  // it; later comparisons use the stored value.
  return std::filesystem::last_write_time(file);
}

// The real office suite converts the document once; later calls serve the same page.
TEST_F(SealedAssets, AWordDocumentIsConvertedOnceAndReused) {
  // This test needs the office suite installed, as its conversion turns the docx into
  // contract.html beside the copy.
  const auto contract = add(minimal_docx("Terms of the contract"), "contract.docx");
  const std::string first = url_of(program().call("open_original_preview", {{"assetId", contract.id}}));
  const Served page = fetch(first);
  EXPECT_EQ(content_type(page), "text/html; charset=utf-8");
  EXPECT_NE(page.body.find("Terms of the contract"), std::string::npos);
  const auto html = root() / "preview" / contract.id / "contract.html";
  // Only the verified copy and its page remain; the conversion leaves no other file in the asset's
  // folder.
  EXPECT_EQ(list_folder(html.parent_path()), (std::vector<std::string>{"contract.docx", "contract.html"}));

  const auto made = stamp_an_hour_ago(html);
  const std::string second = url_of(program().call("open_original_preview", {{"assetId", contract.id}}));
  // The second call gets a new URL for the same page.
  EXPECT_NE(second, first);
  EXPECT_EQ(fetch(second).body, page.body);
  // An unchanged time shows the page was reused and not converted again.
  EXPECT_EQ(std::filesystem::last_write_time(html), made);
}

TEST_F(SealedAssets, PreviewFailuresAnswerTheirTextAndServeNothing) {
  const auto changed = add("sealed bytes", "clip.mov");
  // A wrong digest in the catalogue makes the sealed bytes fail their check.
  recatalogue(changed.id, [](archive::Asset& asset) { asset.sha256 = std::string(64, 'b'); });
  // An id that is catalogued but was never sealed.
  recatalogue("a-never", [](archive::Asset&) {});
  std::string upper_id = changed.id;
  // The same id in capitals must be treated as unknown, since ids are matched exactly.
  for (char& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  for (const char* command : {"open_original_preview", "open_sealed_file"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(program().call(command, {{"assetId", "a-unknown"}}).error(), kNotInArchive);
    EXPECT_EQ(program().call(command, {{"assetId", upper_id}}).error(), kNotInArchive);
    EXPECT_EQ(program().call(command, {{"assetId", changed.id}}).error(), original::kOriginalMismatchText);
    EXPECT_EQ(program().call(command, {{"assetId", "a-never"}}).error(), original::kOriginalNotInArchiveText);
  }
  // No verified copy is kept for the original whose digest did not match.
  EXPECT_EQ(list_folder(root() / "preview" / changed.id), std::vector<std::string>{});
}

// A restored package's original may ask for 2^32-1 rounds of key derivation, 15 to 25 minutes here: every command
// that opens it tells the progress, stops when asked and leaves no partial copy.
TEST_F(SealedAssets, AnOriginalWithALongKeyDerivationShowsItsProgressAndStops) {
  // Sealed through the helper rather than add, to get the package path whose proof file is
  // rewritten next.
  const auto restored = zd::testing::seal_new_file(program(), "clip.mov", "restored bytes");
  ASSERT_TRUE(restored) << restored.error();
  // The proof now asks for UINT32_MAX rounds, which would run for many minutes unless stopped.
  proof_format::testing::ask_for_rounds(restored->package / "original.qvrproof", UINT32_MAX);
  const auto other = add("other bytes", "other.mov");
  // Every command that opens this original; compare reaches it as the suspect asset, with a null
  // suspect path.
  const std::pair<const char*, json> calls[] = {
      {"open_original_preview", {{"assetId", restored->asset.id}}},
      {"open_sealed_file", {{"assetId", restored->asset.id}}},
      {"compare_with_original",
       {{"assetId", other.id}, {"suspectPath", nullptr}, {"suspectAssetId", restored->asset.id}}},
      {"export_qvrproof", {{"assetId", restored->asset.id}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command);
    // Each command is started, its first progress report is taken, and the unlock is then asked to
    // stop.
    const auto stopped = zd::testing::call_and_stop_unlock(program(), command, args);
    // Progress is reported as rounds done out of the total the proof asks for.
    EXPECT_EQ(stopped.first_progress, R"({"done":262145,"total":4294967295})");
    EXPECT_EQ(stopped.answer.error(), "Opening the proof package was stopped.");
    // A stop must end the call in well under a minute, far short of the full derivation.
    EXPECT_LT(stopped.answered_after, std::chrono::seconds(20));
    // Stopping leaves no partial copy in the asset's preview folder.
    EXPECT_EQ(list_folder(root() / "preview" / restored->asset.id), std::vector<std::string>{});
  }
}

// Real GIO, with a throwaway desktop application as the default for plain text.
TEST_F(SealedAssets, OpeningHandsTheVerifiedCopyToTheDefaultApplication) {
  const auto home = program().home();
  const auto record = program().make_folder("opened") / "record";
  // The handler is registered under the fixture's own home as the default for text/plain, and
  // writes into `record` the path it was asked to open.
  zd::testing::install_recording_handler(home / ".local/share", home / ".config", "text/plain", record);
  const auto notes = add("meeting notes\n", "notes.txt");
  // An extension no application is registered for.
  const auto blob = add(std::string("\x00\x01\x02\xfe", 4), "blob.zdunknown");

  EXPECT_EQ(program().call("open_sealed_file", {{"assetId", notes.id}}), "null");
  // The handler was given the verified copy's path, and that copy holds the original bytes.
  EXPECT_EQ(zd::testing::wait_for_record(record), preview_of(notes).string() + "\n");
  EXPECT_EQ(read_file(preview_of(notes)), "meeting notes\n");

  // No application takes this type: the copy stays for the next try.
  EXPECT_EQ(program().call("open_sealed_file", {{"assetId", blob.id}}).error(), kFileNotOpenedText);
  EXPECT_TRUE(std::filesystem::is_regular_file(preview_of(blob)));
}

// Every file under the folder but the previews, with its size and time of change.
std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files_besides_previews(
    const std::filesystem::path& root) {
  std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
  // Keys are paths relative to root, so two walks compare equal only when nothing outside the
  // previews was added, removed, resized or rewritten.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto relative = std::filesystem::relative(entry.path(), root).string();
    // rfind at 0 is a prefix test: anything whose path starts with preview is skipped, as is every
    // entry that is not a regular file.
    if (relative.rfind("preview", 0) == 0 || !entry.is_regular_file()) continue;
    files[relative] = {entry.file_size(), entry.last_write_time()};
  }
  return files;
}

// 0, 1, ..., 250, 0, 1, ...: a misplaced byte shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // As 251 does not divide 1,048,576, a byte shifted by exactly that many places lands on a
  // different value.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The SHA-256 of zero bytes, checked against digest_of before the empty suspect relies on it.
constexpr std::string_view kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST_F(SealedAssets, ComparisonFindsTheFirstDifferingByte) {
  // Just over 1 MiB, so a difference at offset 1,048,576 lies past the first mebibyte.
  const std::string original = pattern(1'048'576 + 1000);
  const auto sealed = add(original, "clip.mov");
  const auto other = add("another clip", "other.mov");
  const auto upper = add(original, "upper.mov");
  std::string upper_digest = upper.sha256;
  for (char& c : upper_digest) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A second asset with the same bytes but its catalogued digest in capitals; it must still match,
  // and originalSha256 reports the digest as catalogued.
  recatalogue(upper.id, [&](archive::Asset& asset) { asset.sha256 = upper_digest; });

  std::string differing = original;
  // Flipping the lowest bit changes exactly one byte, at offset 1,048,576.
  differing[1'048'576] = static_cast<char>(differing[1'048'576] ^ 1);
  const auto suspects = program().make_folder("suspects");
  struct Case {
    std::string name;
    json args;
    bool match;
    json first_diff;
    std::string suspect_name;
    std::string suspect_content;
  };
  // Each path case writes its suspect and grants it as a pick would; the compared asset defaults
  // to the sealed clip.
  const auto path_case = [&](std::string name, const std::string& content, bool match, json first_diff,
                             std::string asset_id = "") {
    if (asset_id.empty()) asset_id = sealed.id;
    const auto path = suspects / name;
    write_file(path, content);
    allow_read(program().allow_list(), path);
    return Case{name, {{"assetId", asset_id}, {"suspectPath", path.string()}}, match, first_diff, name, content};
  };
  // A shorter suspect first differs at its own length, original.size() minus 1; a longer one at
  // original.size(); an empty one at 0; an identical one gives null. A suspect asset is used in
  // place of a path, so /nowhere is never read.
  const std::vector<Case> cases{
      path_case("identical.mov", original, true, nullptr),
      path_case("short.mov", original.substr(0, original.size() - 1), false, original.size() - 1),
      path_case("longer.mov", original + "x", false, original.size()),
      path_case("second-block.mov", differing, false, 1'048'576),
      path_case("empty.mov", "", false, 0),
      path_case("upper.mov", original, true, nullptr, upper.id),
      {"another asset",
       {{"assetId", sealed.id}, {"suspectAssetId", other.id}, {"suspectPath", "/nowhere"}},
       false,
       0,
       "other.mov",
       "another clip"},
      {"the same asset", {{"assetId", sealed.id}, {"suspectAssetId", sealed.id}}, true, nullptr, "clip.mov", original},
  };
  // Digests come from writing the content to a scratch file and hashing it with the program's own
  // sha256_file.
  const auto digest_of = [&](const std::string& content) {
    write_file(program().make_folder("digests") / "content", content);
    return sha256_file(program().make_folder("digests") / "content").value().sha256_hex;
  };
  ASSERT_EQ(digest_of(""), kEmptySha256);
  // Taken after every asset is added, so any write outside the previews during comparison would
  // show.
  const auto before = files_besides_previews(root());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = program().call("compare_with_original", c.args);
    ASSERT_TRUE(answer) << answer.error();
    std::vector<std::string> keys;
    // Parsed twice: ordered_json keeps key order for the order check, plain json serves the
    // lookups.
    const auto in_order = nlohmann::ordered_json::parse(*answer);
    for (const auto& item : in_order.items()) keys.push_back(item.key());
    const json result = json::parse(*answer);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"match", "expected", "actual", "originalOk", "originalSha256", "expectedSize",
                                        "actualSize", "firstDiff", "originalPreview", "suspectPreview", "filename",
                                        "suspectName", "mediaKind", "mimeType", "sealedAt", "sealStatus", "note"}));
    // Only the capitalised case names another asset, and with it the filename, originalSha256 and
    // sealedAt change.
    const bool upper_case = c.args["assetId"] == upper.id;
    EXPECT_EQ(result["match"], c.match);
    // expected is the digest of the sealed bytes, which the clip and upper share; actual is the
    // suspect content's digest.
    EXPECT_EQ(result["expected"], sealed.sha256);
    EXPECT_EQ(result["actual"], digest_of(c.suspect_content));
    EXPECT_EQ(result["originalOk"], true);
    EXPECT_EQ(result["originalSha256"], upper_case ? upper_digest : sealed.sha256);
    EXPECT_EQ(result["expectedSize"], original.size());
    EXPECT_EQ(result["actualSize"], c.suspect_content.size());
    EXPECT_EQ(result["firstDiff"], c.first_diff);
    // Both sides are served in full, so each can be previewed next to the other.
    EXPECT_EQ(fetch(result["originalPreview"].get<std::string>()).body, original);
    EXPECT_EQ(fetch(result["suspectPreview"].get<std::string>()).body, c.suspect_content);
    EXPECT_EQ(result["filename"], upper_case ? "upper.mov" : "clip.mov");
    EXPECT_EQ(result["suspectName"], c.suspect_name);
    EXPECT_EQ(result["mediaKind"], "video");
    EXPECT_EQ(result["mimeType"], "application/octet-stream");
    EXPECT_EQ(result["sealedAt"], upper_case ? upper.sealed_at : sealed.sealed_at);
    EXPECT_EQ(result["sealStatus"], "sealed-local");
    EXPECT_EQ(result["note"], std::string(seal::kSealNote));
  }
  // No comparison changed any file outside the previews.
  EXPECT_EQ(files_besides_previews(root()), before);
  // The suspect file on disk is left as it was.
  EXPECT_EQ(read_file(suspects / "second-block.mov"), differing);
}

TEST_F(SealedAssets, ComparisonFailuresAnswerTheirTextAlone) {
  const std::string id = add("sealed content", "clip.mov").id;
  const auto suspects = program().make_folder("suspects");
  const auto granted = suspects / "granted.mov";
  write_file(granted, "sealed content");
  allow_read(program().allow_list(), granted);
  const auto typed = suspects / "typed.mov";
  write_file(typed, "sealed content");
  const auto fifo = suspects / "pipe.mov";
  // A named pipe that is granted but is not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  allow_read(program().allow_list(), fifo);
  // Granting the folder itself still does not make a folder comparable.
  allow_read(program().allow_list(), suspects);

  struct Case {
    json args;
    std::string error;
  };
  // Absent, empty and null suspect arguments all count as no suspect; a path typed in but never
  // granted is refused with text asking for a pick.
  const std::vector<Case> cases{
      {{{"assetId", id}}, "Choose a file to compare."},
      {{{"assetId", id}, {"suspectPath", ""}, {"suspectAssetId", ""}}, "Choose a file to compare."},
      {{{"assetId", id}, {"suspectPath", nullptr}, {"suspectAssetId", nullptr}}, "Choose a file to compare."},
      {{{"assetId", "a-nope"}, {"suspectPath", granted.string()}}, std::string(kNotInArchive)},
      {{{"assetId", id}, {"suspectAssetId", "a-nope"}, {"suspectPath", granted.string()}},
       "The suspect file is not in this Archive."},
      {{{"assetId", id}, {"suspectPath", typed.string()}},
       "Choose this file again with Open or drag it onto the window."},
      {{{"assetId", id}, {"suspectPath", fifo.string()}}, "Choose a file."},
      {{{"assetId", id}, {"suspectPath", suspects.string()}}, "Choose a file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(program().call("compare_with_original", c.args).error(), c.error);
  }
  // An empty suspect asset leaves the path to be compared.
  const auto answer = program().call("compare_with_original",
                                     {{"assetId", id}, {"suspectAssetId", ""}, {"suspectPath", granted.string()}});
  ASSERT_TRUE(answer) << answer.error();
  // The suspect name is the granted file's name, showing the path was used.
  EXPECT_EQ(json::parse(*answer)["suspectName"], "granted.mov");
}

// A link at a package's media folder leads to the user's music. The listing that checks the package (the first after
// a seal, and any after checked-originals.txt is gone) reads and removes nothing through it, neither a file of other
// content nor one equal to the seal; the sealed original still opens.
TEST_F(SealedAssets, AListingNeverReachesThroughAMediaLink) {
  // Large enough that a seal of it is not trivially small, with the pattern making any shifted
  // byte show.
  const std::string sealed = pattern(300'000);
  const auto report = zd::testing::seal_new_file(program(), "report.mp3", sealed);
  ASSERT_TRUE(report) << report.error();
  const auto music = program().make_folder("MyMusic");
  write_file(music / "other.txt", "the user's");
  // The package's media folder is replaced by a link to the user's music.
  std::filesystem::create_directory_symlink(music, report->package / "media");
  // Once with other content and once with content equal to the seal, so a listing that judged by
  // matching bytes would also show.
  for (const std::string& users : {std::string("the user's own report, 37 bytes long"), sealed}) {
    write_file(music / "report.mp3", users);
    // Without checked-originals.txt, the next listing checks the package again.
    std::filesystem::remove(root() / "checked-originals.txt");
    ASSERT_TRUE(program().call("list_local_archive"));
    // Both of the user's files remain, with the content they had.
    EXPECT_EQ(list_folder(music), (std::vector<std::string>{"other.txt", "report.mp3"}));
    EXPECT_EQ(read_file(music / "report.mp3"), users);
  }
  // The link itself survives the listings, and the sealed original still previews.
  EXPECT_TRUE(std::filesystem::is_symlink(report->package / "media"));
  EXPECT_EQ(fetch(url_of(program().call("open_original_preview", {{"assetId", report->asset.id}}))).body, sealed);
}

// Links placed in the Archive's preview folder lead to the user's files: at an asset's folder, to music beside a
// sealed report or to letters beside a sealed document, and at root/preview itself, to a shared folder. Opening the
// original writes nothing there and says the Archive's folder is not as the program left it; a listing leaves the
// links as they are.
TEST_F(SealedAssets, OpeningAnOriginalNeverWritesThroughALink) {
  const std::string sealed = pattern(300'000);
  const auto report = add(sealed, "report.mp3");
  const auto letter = add(minimal_docx("Terms of the letter"), "letter.docx");
  // A listing before any link is placed, so the Archive is in its usual state first.
  ASSERT_TRUE(program().call("list_local_archive"));
  const auto music = program().make_folder("MyMusic");
  write_file(music / "report.mp3", "the user's own report, 37 bytes long");
  const auto letters = program().make_folder("MyLetters");
  write_file(letters / "letter.docx", "the user's own letter");
  write_file(letters / "letter.html", "<p>the user's own page</p>");
  const auto shared = program().make_folder("Shared");
  const auto expect_untouched = [&](const char* step) {
    EXPECT_EQ(read_file(music / "report.mp3"), "the user's own report, 37 bytes long") << step;
    EXPECT_EQ(list_folder(music), std::vector<std::string>{"report.mp3"}) << step;
    EXPECT_EQ(read_file(letters / "letter.docx"), "the user's own letter") << step;
    EXPECT_EQ(read_file(letters / "letter.html"), "<p>the user's own page</p>") << step;
    EXPECT_EQ(list_folder(letters), (std::vector<std::string>{"letter.docx", "letter.html"})) << step;
    EXPECT_EQ(list_folder(shared), std::vector<std::string>{}) << step;
  };

  std::filesystem::create_directories(root() / "preview");
  // Each asset's preview folder is a link into one of the user's folders.
  std::filesystem::create_directory_symlink(music, root() / "preview" / report.id);
  std::filesystem::create_directory_symlink(letters, root() / "preview" / letter.id);
  // Left as they are, each preview made in a folder beside.
  EXPECT_EQ(fetch(url_of(program().call("open_original_preview", {{"assetId", report.id}}))).body, sealed);
  EXPECT_NE(fetch(url_of(program().call("open_original_preview", {{"assetId", letter.id}}))).body.find("Terms of the letter"),
            std::string::npos);
  expect_untouched("links at the assets' folders");
  // The links at the assets' folders are still links after both previews.
  for (const auto& asset : {report, letter}) EXPECT_TRUE(std::filesystem::is_symlink(root() / "preview" / asset.id));
  std::filesystem::remove_all(root() / "preview");

  // Now the preview folder itself is a link to a shared folder.
  std::filesystem::create_directory_symlink(shared, root() / "preview");
  // Opening refuses rather than writing through it.
  EXPECT_EQ(program().call("open_original_preview", {{"assetId", report.id}}).error(),
            archive::kArchiveFolderAlteredText);
  // A listing neither removes the link nor writes into the shared folder.
  ASSERT_TRUE(program().call("list_local_archive"));
  EXPECT_TRUE(std::filesystem::is_symlink(root() / "preview"));
  expect_untouched("a link at the preview folder");
  std::filesystem::remove(root() / "preview");

  // With the links gone, both previews are made and served.
  EXPECT_EQ(fetch(url_of(program().call("open_original_preview", {{"assetId", report.id}}))).body, sealed);
  EXPECT_NE(fetch(url_of(program().call("open_original_preview", {{"assetId", letter.id}}))).body.find("Terms of the letter"),
            std::string::npos);
  expect_untouched("previews made by the program");
}

// A document's page is reused only when the program made it from that very copy: a copy made again gets a new page
// in place of the program's earlier one, and a page changed or put in place of the program's is the user's, left
// and said.
TEST_F(SealedAssets, ADocumentsPageIsReusedOnlyForTheCopyItWasMadeFrom) {
  const auto letter = add(minimal_docx("Terms of the letter"), "letter.docx");
  const auto open = [&] { return program().call("open_original_preview", {{"assetId", letter.id}}); };
  ASSERT_NE(fetch(url_of(open())).body.find("Terms of the letter"), std::string::npos);
  const auto copy = preview_of(letter);
  const auto page = copy.parent_path() / "letter.html";
  // The page is stamped back so a rewrite shows as a later time.
  const auto first_page = stamp_an_hour_ago(page);

  original::testing::flip_byte(copy, 10);  // the copy no longer matches and is made again
  ASSERT_NE(fetch(url_of(open())).body.find("Terms of the letter"), std::string::npos);
  // The copy was made again, so its page was made anew.
  EXPECT_GT(std::filesystem::last_write_time(page), first_page);

  // in_place true writes over the program's page; false removes it first and puts a new file
  // there. In both cases opening is refused and the planted page is kept.
  for (const bool in_place : {true, false}) {
    if (!in_place) std::filesystem::remove(page);
    write_file(page, "<p>planted</p>");
    EXPECT_EQ(open().error(), archive::kArchiveFolderAlteredText) << in_place;
    EXPECT_EQ(read_file(page), "<p>planted</p>") << in_place;
  }
}

// A preview goes when its asset is deleted or its package moves, and is handed out only while the package is
// reachable: an asset moved to a drive does not play from an old copy once the drive is unplugged.
TEST_F(SealedAssets, APreviewGoesWithItsAssetAndNeedsItsPackage) {
  std::string refusal;
  auto drive = zd::testing::TmpfsDrive::mount(&refusal);
  // The test needs a tmpfs mount; where mounting is refused, it is skipped with the reason.
  if (!drive) GTEST_SKIP() << refusal;
  // Garden is sealed into a new collection whose archive is then moved to the drive.
  const auto garden = zd::testing::seal_new_file(program(), "Garden.mov", "garden",
                                                 {.collection_id = "col-field", .collection_name = "Field"});
  ASSERT_TRUE(garden) << garden.error();
  const std::string field = garden->asset.archive_id;
  const auto river = add("river", "River.mov");
  const auto lake = add("lake", "Lake.mov");
  const auto preview = [&](const archive::Asset& asset) {
    return program().call("open_original_preview", {{"assetId", asset.id}});
  };
  const auto has_preview = [&](const archive::Asset& asset) {
    return std::filesystem::exists(root() / "preview" / asset.id);
  };

  ASSERT_TRUE(preview(garden->asset));
  // The folder dialog answers with the drive's path, so Field's archive moves there.
  program().dialogs().add_answers({ScriptedAnswer::chosen({drive->path()})});
  ASSERT_TRUE(program().call("choose_archive_folder_for", {{"archiveId", field}}));
  // Moving the archive removed Garden's preview.
  EXPECT_FALSE(has_preview(garden->asset)) << "an Archive's move";

  ASSERT_TRUE(preview(river));
  // Moving one asset removed its own preview.
  ASSERT_TRUE(program().call("move_assets_to_archive", {{"assetIds", {river.id}}, {"archiveId", field}}));
  EXPECT_FALSE(has_preview(river)) << "an asset's move";

  ASSERT_TRUE(preview(lake));
  // Deleting an asset removed its preview.
  ASSERT_EQ(program().call("delete_archive_asset", {{"assetId", lake.id}}), "null");
  EXPECT_FALSE(has_preview(lake)) << "a delete";

  // River now lives on the drive; its preview is made while the drive is connected.
  ASSERT_EQ(fetch(url_of(preview(river))).body, "river");
  ASSERT_TRUE(drive->unplug());
  // Once the drive is unplugged, each command refuses with the drive's text, even though River's
  // preview was made earlier; compare is given Garden as its suspect asset.
  for (const char* command : {"open_original_preview", "open_sealed_file", "compare_with_original"}) {
    EXPECT_EQ(program().call(command, {{"assetId", river.id}, {"suspectAssetId", garden->asset.id}}).error(),
              archive::kDriveNotConnectedText)
        << command;
  }
}

}  // namespace
}  // namespace zd
