/*
 * Saves a certificate PDF built by the pages. The bytes and default name are read as soon as the
 * command is built, so a bad argument fails before any body exists. The returned body checks the
 * leading bytes before opening the save dialog, so non-PDF input never shows a dialog. It then
 * writes the bytes to the chosen path and answers with that path.
 */
#include "commands/certificate_commands.h"

#include <algorithm>
#include <string_view>

#include "commands/answers.h"
#include "platform/dialogs.h"
#include "util/direct_file.h"

namespace zd {
namespace {

constexpr std::string_view kPdfMarker = "%PDF-";

bool starts_like_a_pdf(const std::vector<std::uint8_t>& bytes) {
  // The size test runs first so std::equal never reads past a short buffer. The match is
  // case-sensitive and must start at offset 0, so "%pdf-1.7" and " %PDF-1.7" both fail.
  return bytes.size() >= kPdfMarker.size() && std::equal(kPdfMarker.begin(), kPdfMarker.end(), bytes.begin());
}

}  // namespace

// The pages build the certificate; the core only checks it looks like a PDF and writes it where the user says.
Result<CommandBody> save_certificate_pdf_command(const CommandArgs& args, App& app) {
  auto bytes = read_byte_list(args, "bytes");
  if (!bytes) return fail(bytes.error());
  auto default_name = read_text(args, "defaultName");
  if (!default_name) return fail(default_name.error());
  // The body owns copies of the bytes and name, so it does not depend on args after this call
  // returns.
  return [&app, bytes = std::move(*bytes), default_name = *default_name]() -> Result<std::string> {
    if (!starts_like_a_pdf(bytes)) return fail("The certificate is not a PDF.");
    auto chosen = pick_save_path(app.dialogs, "Save certificate", default_name, "PDF certificate", "pdf");
    if (!chosen) return fail(std::move(chosen.error()));
    // The outer result carries dialog errors, while an empty inner optional means a cancel and
    // answers kNullAnswer.
    if (!*chosen) return std::string(kNullAnswer);
    if (auto written = write_file_directly(**chosen, bytes); !written) {
      return fail("The certificate could not be saved: " + written.error());
    }
    return path_answer(**chosen);
  };
}

}  // namespace zd
