/*
 * Builds media for the tests with real tools: a clip made by running ffmpeg, a one-page PDF
 * assembled in memory, and a short RTF.
 */
#include "thumbnail/test_media.h"

#include <chrono>
#include <vector>

#include "process/child_process.h"

namespace zd::testing {

bool make_test_clip(const std::filesystem::path& path) {
  const std::vector<std::string> argv{
      "/usr/bin/ffmpeg", "-nostdin", "-y",         "-f", "lavfi", "-i", "testsrc=duration=2:size=320x240:rate=25",
      "-pix_fmt",        "yuv420p",  path.string()};
  // The clip counts only if ffmpeg exits 0 within 60 seconds and the file exists.
  const Result<int> status = run_child(argv, std::chrono::steady_clock::now() + std::chrono::seconds(60));
  return status && *status == 0 && std::filesystem::exists(path);
}

std::string one_page_pdf() {
  // Sets the fill colour to red, then fills a 160x60 rectangle at (20, 20).
  const std::string content = "1 0 0 rg 20 20 160 60 re f\n";
  const std::vector<std::string> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  // Object numbers start at 1, and each object's byte offset is recorded before it is appended,
  // for the xref table.
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  // Entry 0 is the head of the free list. Each offset is zero-padded to ten digits, so every entry
  // keeps the fixed width the xref format needs.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string short_rtf() {
  return "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs48 A sealed note.\\par Second line.\\par}\n";
}

}  // namespace zd::testing
