/*
 * Tests which files need converting, where their page goes, and convert_document_to_html from
 * start to end. It runs once with the office suite at its default path, then with shell scripts
 * given as the converter's office program that exit cleanly, fail, write nothing or outlast the
 * limit, and once with a program that does not exist. Each run checks that only a clean run in
 * time leaves a page beside the document and that no work folder remains.
 */
#include "open_original/document_html.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::list_folder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(DocumentHtml, ConvertsWordProcessorDocumentsOnly) {
  struct Case {
    const char* name;
    const char* kind;
    bool converted;
  };
  // Extensions match in any case but the media kind must be exactly "document"; a bare ".docx" or
  // "docx" name is expected not to match.
  for (const Case& c : std::vector<Case>{{"a.doc", "document", true},
                                         {"a.DOCX", "document", true},
                                         {"a.rtf", "document", true},
                                         {"a.rtfd", "document", true},
                                         {"a.odt", "document", true},
                                         {"a.WordML", "document", true},
                                         {"a.txt", "document", false},
                                         {"a.pdf", "pdf", false},
                                         {"a.docx", "image", false},
                                         {".docx", "document", false},
                                         {"docx", "document", false}}) {
    EXPECT_EQ(needs_html_conversion(c.name, c.kind), c.converted) << c.name << " " << c.kind;
  }
  // Only the last extension is replaced: v1.2.RTF keeps its ".2", and the old extension's case
  // does not carry over.
  EXPECT_EQ(converted_html_path("/p/a1/report.docx"), "/p/a1/report.html");
  EXPECT_EQ(converted_html_path("/p/a1/v1.2.RTF"), "/p/a1/v1.2.html");
}

// The real office suite, with its own profile: pictures and all in one page beside the document, nothing else left
// behind.
TEST(DocumentHtml, TheOfficeSuiteWritesOnePageBesideTheDocument) {
  const TempDir dir;
  const auto document = dir / "letter.rtf";
  write_file(document, R"({\rtf1\ansi\deff0 {\fonttbl {\f0 Times;}} Dear reader, {\b this is bold}.\par})");
  // The default converter: /usr/bin/soffice and the profile in the user's cache folder.
  ASSERT_TRUE(convert_document_to_html(document));
  const std::string page = read_file(dir / "letter.html");
  EXPECT_NE(page.find("<html"), std::string::npos);
  EXPECT_NE(page.find("Dear reader"), std::string::npos);
  EXPECT_NE(page.find("<b>this"), std::string::npos);
  // The .convert- work folder, the suite's temporary files and the profile's staging folder are
  // all gone.
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"letter.html", "letter.rtf"}));
}

// Stand-ins for the suite: a page takes the document's place only after a clean exit in time, and the work folder goes
// whatever happened.
TEST(DocumentHtml, OnlyACleanRunInTimeLeavesAPage) {
  const TempDir dir;
  const auto tools = dir / "tools";
  std::filesystem::create_directories(tools);
  // $8 is the output folder, $9 the document.
  const std::string write_page = "mkdir -p \"$8\" && printf page > \"$8/report.html\"";
  struct Case {
    const char* name;
    std::string script;
    bool converted;
  };
  // "clean" also records its arguments for the checks after the loop; "failing" writes a page then
  // exits 1; "silent" exits 0 with no page; "hanging" writes a page and sleeps past the 2 s limit.
  const std::vector<Case> cases{
      {"clean", write_page + " && echo \"$@\" > " + (dir / "arguments").string(), true},
      {"failing", write_page + "; exit 1", false},
      {"silent", "exit 0", false},
      {"hanging", write_page + "; sleep 30", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own folder but all share one profile, released as each conversion returns,
    // so no take waits on an earlier case.
    const auto folder = dir / c.name;
    std::filesystem::create_directories(folder);
    write_file(folder / "report.docx", "not really a document");
    const auto office = tools / c.name;
    write_file(office, "#!/bin/sh\n" + c.script + "\n");
    // Owner read, write and execute only, so the script can be run.
    std::filesystem::permissions(office, std::filesystem::perms::owner_all);

    const auto started = std::chrono::steady_clock::now();
    const Status converted = convert_document_to_html(
        folder / "report.docx", {.office = office, .office_profile = dir / "profile", .time_limit = 2s});
    // The hanging case must end with its 2 s limit, not after its 30 s sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    if (c.converted) {
      ASSERT_TRUE(converted) << converted.error();
      EXPECT_EQ(read_file(folder / "report.html"), "page");
      EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"report.docx", "report.html"}));
    } else {
      // Every failure after the program started yields the same text, however the run went wrong.
      EXPECT_EQ(converted.error(), kDocumentNotOpenedText);
      // Pages written by the failing and hanging runs went with their work folder and never
      // reached the document's folder.
      EXPECT_EQ(list_folder(folder), std::vector<std::string>{"report.docx"});
    }
  }
  const std::string arguments = read_file(dir / "arguments");
  // "$@" leaves out the program's own path, so the line starts at -env; the output folder sits in
  // a .convert- folder named by a fresh uuid, hence a prefix test here and a search for the rest
  // below.
  EXPECT_TRUE(arguments.starts_with("-env:UserInstallation=file://" + (dir / "profile").string() +
                                    " --headless --norestore --nolockcheck --convert-to html:HTML (StarWriter):EmbedImages"
                                    " --outdir " + (dir / "clean").string() + "/.convert-"))
      << arguments;
  // The absolute document path ends the argument list.
  EXPECT_NE(arguments.find("/out " + (dir / "clean" / "report.docx").string() + "\n"), std::string::npos);
}

TEST(DocumentHtml, ASuiteThatCannotStartSaysWhy) {
  const TempDir dir;
  write_file(dir / "report.doc", "text");
  // The system's text from starting the missing program follows the prefix, and the work folder
  // made before the start is removed.
  EXPECT_EQ(convert_document_to_html(dir / "report.doc", {.office = dir / "missing"}).error(),
            std::string(kDocumentNotStartedPrefix) + "No such file or directory (os error 2)");
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"report.doc"});
}

}  // namespace
}  // namespace zd
