#include "thumbnail/poster.h"

#include <array>
#include <span>
#include <string>

#include "process/child_process.h"
#include "thumbnail/file_stream.h"
#include "thumbnail/fit_image.h"
#include "thumbnail/placeholder.h"
#include "util/file_extension.h"
#include "util/temp_folder.h"
#include "util/uuid.h"

namespace zd {
namespace {

enum class PosterRoute { kVideo, kPdf, kDocument };

// Documents the office suite prints; others (html could fetch remote content) get no poster.
constexpr std::array<std::string_view, 5> kOfficeExtensions{"doc", "docx", "odt", "rtf", "txt"};

std::optional<PosterRoute> route_for(const std::filesystem::path& file, std::string_view media_kind) {
  if (media_kind == "video") return PosterRoute::kVideo;
  if (media_kind == "pdf") return PosterRoute::kPdf;
  if (media_kind == "document") {
    const std::string extension = lowercase_extension(file);
    for (const std::string_view office : kOfficeExtensions)
      if (extension == office) return PosterRoute::kDocument;
  }
  return std::nullopt;
}

using Step = std::expected<void, NoPoster>;

Step run_tool(std::span<const std::string> argv, const PosterTools& tools, Deadline deadline,
              const std::filesystem::path& temp_folder = {}) {
  const Result<pid_t> child = start_child(argv, temp_folder);
  if (!child) return std::unexpected(NoPoster::kNotRun);
  const Result<int> status = wait_child(*child, argv.front(), deadline, tools.clock);
  if (!status || *status != 0) return std::unexpected(NoPoster::kNoPicture);
  return {};
}

// The first entry of the folder, in listing order, with this extension; entries that cannot be read are skipped.
std::optional<std::filesystem::path> first_with_extension(const std::filesystem::path& folder,
                                                          std::string_view extension) {
  std::error_code error;
  std::filesystem::directory_iterator entry(folder, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error))
    if (lowercase_extension(entry->path()) == extension) return entry->path();
  return std::nullopt;
}

Step render_pdf_page(const PosterTools& tools, const std::filesystem::path& pdf, const std::filesystem::path& folder,
                     Deadline deadline) {
  return run_tool(std::array<std::string, 11>{tools.pdf.string(), "-png", "-f", "1", "-l", "1", "-singlefile",
                                              "-scale-to", "760", pdf.string(), (folder / "poster").string()},
                  tools, deadline);
}

// The office suite prints the document to PDF in the folder, with its temporary files there too (the group can be
// ended before the suite clears them); then its first page is rendered like a pdf's. Both share one deadline.
Step render_document(const PosterTools& tools, const std::filesystem::path& document,
                     const std::filesystem::path& folder, Deadline deadline) {
  {
    const Result<OfficeProfile> profile = OfficeProfile::take(tools.office_profile, folder, deadline);
    if (!profile) return std::unexpected(NoPoster::kNotRun);
    if (Step printed = run_tool(profile->convert_argv(tools.office, "pdf", folder, document), tools, deadline, folder);
        !printed)
      return printed;
  }
  const std::optional<std::filesystem::path> pdf = first_with_extension(folder, "pdf");
  if (!pdf) return std::unexpected(NoPoster::kNoPicture);
  return render_pdf_page(tools, *pdf, folder, deadline);
}

Step render(PosterRoute route, const PosterTools& tools, const std::filesystem::path& file,
            const std::filesystem::path& folder, Deadline deadline) {
  switch (route) {
    case PosterRoute::kVideo:
      return run_tool(std::array<std::string, 9>{tools.video.string(), "-i", file.string(), "-o",
                                                 (folder / "poster.png").string(), "-s", "760", "-c", "png"},
                      tools, deadline);
    case PosterRoute::kPdf:
      return render_pdf_page(tools, file, folder, deadline);
    case PosterRoute::kDocument:
      return render_document(tools, file, folder, deadline);
  }
  return std::unexpected(NoPoster::kNoPicture);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, NoPoster> quicklook_poster(const std::filesystem::path& file,
                                                                    std::string_view media_kind,
                                                                    const PosterTools& tools) {
  const std::optional<PosterRoute> route = route_for(file, media_kind);
  if (!route) return std::unexpected(NoPoster::kNoPicture);
  const Deadline deadline = tools.clock() + tools.time_limit;
  // A tool reads a relative path starting with "-" as an option, and some read "name:" as a protocol.
  std::error_code error;
  const std::filesystem::path source = std::filesystem::absolute(file, error);
  if (error) return std::unexpected(NoPoster::kNoPicture);
  // Private: the temporary folder is shared, and this one holds renderings of originals.
  const Result<PrivateTempFolder> folder = PrivateTempFolder::create_named("qvn-poster-" + new_uuid_v4());
  if (!folder) return std::unexpected(NoPoster::kNotRun);
  if (Step rendered = render(*route, tools, source, folder->path(), deadline); !rendered)
    return std::unexpected(rendered.error());

  const std::optional<std::filesystem::path> png = first_with_extension(folder->path(), "png");
  const FileStream stream = png ? open_regular_file(*png, Links::kRefuse) : nullptr;
  if (stream == nullptr) return std::unexpected(NoPoster::kNoPicture);
  std::optional<std::vector<std::uint8_t>> picture = fit_image_to_jpeg(stream.get(), ImageFormat::kPng);
  if (!picture || is_placeholder_thumbnail(*picture)) return std::unexpected(NoPoster::kNoPicture);
  return std::move(*picture);
}

}  // namespace zd
