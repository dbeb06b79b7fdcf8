#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "office/office_profile.h"

namespace zd {

inline constexpr std::string_view kDocumentNotOpenedText = "This document could not be opened.";
inline constexpr std::string_view kDocumentNotStartedPrefix = "This document could not be opened: ";

// The office suite that turns word-processor documents into HTML, by fixed absolute path, its settings folder (empty:
// a new one in each conversion's work folder), and the time one conversion may take. Tests put stand-ins in their
// place.
struct DocumentConverter {
  std::filesystem::path office = "/usr/bin/soffice";
  std::filesystem::path office_profile = default_office_profile().value_or(std::filesystem::path());
  std::chrono::steady_clock::duration time_limit = std::chrono::seconds(60);
};

// Whether the web view needs the file converted to be shown: a "document" whose extension is doc, docx, rtf, rtfd, odt
// or wordml, in any case.
bool needs_html_conversion(const std::filesystem::path& file, std::string_view media_kind);

// The file with its extension replaced by "html": report.docx gives report.html.
std::filesystem::path converted_html_path(const std::filesystem::path& document);

// Writes `document` as one HTML file, pictures inline, to converted_html_path(document). The office suite works in a
// private folder beside the document, and its page is renamed into place only after a clean
// exit within the time limit; its whole process group is killed at the end. Fails with kDocumentNotStartedPrefix and
// the system's text when the suite cannot be started, else kDocumentNotOpenedText.
Status convert_document_to_html(const std::filesystem::path& document, const DocumentConverter& converter = {});

}  // namespace zd
