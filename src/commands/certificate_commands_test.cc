/*
 * Tests save_certificate_pdf through CommandFixture with scripted dialog answers. They check that
 * non-PDF bytes are refused before any dialog opens, and that a cancel answers "null". They also
 * check that a chosen path is written and granted nothing, and that write or channel failures come
 * back as the command's error.
 */
#include "commands/certificate_commands.h"

#include <gtest/gtest.h>

#include "access/granted_paths_for_tests.h"
#include "commands/testing/command_fixture.h"

namespace zd {
namespace {

using nlohmann::json;
using testing::CommandFixture;

// Each char becomes its unsigned byte value in a JSON array, the "bytes" list shape the command
// reads; "%P" becomes [37, 80].
json pdf_args(std::string_view bytes, std::string_view name = "Seal 1.pdf") {
  json list = json::array();
  for (const unsigned char byte : bytes) list.push_back(byte);
  return {{"bytes", list}, {"defaultName", name}};
}

TEST(SaveCertificate, RefusesWhatDoesNotStartLikeAPdfBeforeAnyDialog) {
  CommandFixture fixture;
  // "%PDF" is one byte short of the marker, and "%pdf-1.7" differs only in case, so every entry
  // fails the check.
  for (const std::string_view bytes : {"", "%PDF", "%pdf-1.7", " %PDF-1.7", "PDF-1.7"}) {
    EXPECT_EQ(fixture.call("save_certificate_pdf", pdf_args(bytes)).error(), "The certificate is not a PDF.") << bytes;
  }
  EXPECT_TRUE(fixture.dialogs().requests().empty());
}

TEST(SaveCertificate, WritesTheBytesWhereTheUserSaysAndGrantsNothing) {
  CommandFixture fixture;
  const auto out = fixture.make_folder("out");

  fixture.dialogs().add_answers({ScriptedAnswer::cancelled()});
  EXPECT_EQ(fixture.call("save_certificate_pdf", pdf_args("%PDF-1.7 body", "Seal ü.pdf")), "null");
  EXPECT_EQ(fixture.dialogs().requests().back(), save_request("Save certificate", "Seal ü.pdf", "PDF certificate", "pdf"));
  EXPECT_TRUE(testing::list_folder(out).empty());

  // The marker alone is a PDF as far as the core is concerned; a longer file there is replaced whole.
  testing::write_file(out / "seal.pdf", std::string(4096, 'x'));
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "seal.pdf"})});
  // The answer is the chosen path dumped as a JSON string, not the bare path.
  EXPECT_EQ(fixture.call("save_certificate_pdf", pdf_args("%PDF-")), json((out / "seal.pdf").string()).dump());
  EXPECT_EQ(testing::read_file(out / "seal.pdf"), "%PDF-");
  EXPECT_FALSE(testing::granted(fixture.allow_list()).contains(out / "seal.pdf"));
}

TEST(SaveCertificate, AFailedWriteSaysWhy) {
  CommandFixture fixture;
  const auto out = fixture.make_folder("out");
  testing::write_file(out / "not a folder", "x");
  // A regular file used as a parent folder makes the write fail, and the operating system's text
  // follows the command's own prefix.
  fixture.dialogs().add_answers({ScriptedAnswer::chosen({out / "not a folder" / "seal.pdf"})});
  EXPECT_EQ(fixture.call("save_certificate_pdf", pdf_args("%PDF-1.7")).error(),
            "The certificate could not be saved: Not a directory (os error 20)");

  fixture.dialogs().add_answers({ScriptedAnswer::closed()});
  // A closed dialog channel returns the channel's error unprefixed, because the dialog error is
  // passed on as is.
  EXPECT_EQ(fixture.call("save_certificate_pdf", pdf_args("%PDF-1.7")).error(), "receiving on a closed channel");
}

}  // namespace
}  // namespace zd
