#include "thumbnail/poster.h"

#include <sys/stat.h>

#include <array>
#include <string>

#include "process/child_process.h"
#include "thumbnail/file_stream.h"
#include "thumbnail/fit_image.h"
#include "thumbnail/placeholder.h"
#include "util/file_extension.h"
#include "util/file_url.h"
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

// The tools' work folder: made new and private, since the temporary folder is shared and the folder holds
// renderings of originals. Removed with everything in it when this ends.
class PosterFolder {
 public:
  static std::optional<PosterFolder> make() {
    std::error_code error;
    const std::filesystem::path parent = system_temp_folder();
    std::filesystem::create_directories(parent, error);
    std::filesystem::path path = parent / ("qvn-poster-" + new_uuid_v4());
    if (::mkdir(path.c_str(), 0700) != 0) return std::nullopt;
    return PosterFolder(std::move(path));
  }
  PosterFolder(PosterFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  PosterFolder(const PosterFolder&) = delete;
  PosterFolder& operator=(const PosterFolder&) = delete;
  PosterFolder& operator=(PosterFolder&&) = delete;
  ~PosterFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PosterFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

bool run_tool(std::initializer_list<std::string> argv, Deadline deadline,
              const std::filesystem::path& temp_folder = {}) {
  const std::vector<std::string> arguments(argv);
  const Result<int> status = run_child(arguments, deadline, temp_folder);
  return status && *status == 0;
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

bool render_pdf_page(const PosterTools& tools, const std::filesystem::path& pdf, const std::filesystem::path& folder,
                     Deadline deadline) {
  return run_tool({tools.pdf.string(), "-png", "-f", "1", "-l", "1", "-singlefile", "-scale-to", "760", pdf.string(),
                   (folder / "poster").string()},
                  deadline);
}

// The office suite prints the document to PDF in the folder, with a profile and temporary files of its own there
// (a shared profile would hand the job to a running instance, and the group can be ended before the suite clears
// its temporary files); then its first page is rendered like a pdf's. Both share one deadline.
bool render_document(const PosterTools& tools, const std::filesystem::path& document,
                     const std::filesystem::path& folder, Deadline deadline) {
  if (!run_tool({tools.office.string(), "-env:UserInstallation=" + file_url(folder / "profile"), "--headless",
                 "--norestore", "--convert-to", "pdf", "--outdir", folder.string(), document.string()},
                deadline, folder))
    return false;
  const std::optional<std::filesystem::path> pdf = first_with_extension(folder, "pdf");
  return pdf && render_pdf_page(tools, *pdf, folder, deadline);
}

bool render(PosterRoute route, const PosterTools& tools, const std::filesystem::path& file,
            const std::filesystem::path& folder, Deadline deadline) {
  switch (route) {
    case PosterRoute::kVideo:
      return run_tool(
          {tools.video.string(), "-i", file.string(), "-o", (folder / "poster.png").string(), "-s", "760", "-c", "png"},
          deadline);
    case PosterRoute::kPdf:
      return render_pdf_page(tools, file, folder, deadline);
    case PosterRoute::kDocument:
      return render_document(tools, file, folder, deadline);
  }
  return false;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> quicklook_poster(const std::filesystem::path& file,
                                                          std::string_view media_kind, const PosterTools& tools) {
  const std::optional<PosterRoute> route = route_for(file, media_kind);
  if (!route) return std::nullopt;
  const Deadline deadline = std::chrono::steady_clock::now() + tools.time_limit;
  // A tool reads a relative path starting with "-" as an option, and some read "name:" as a protocol.
  std::error_code error;
  const std::filesystem::path source = std::filesystem::absolute(file, error);
  if (error) return std::nullopt;
  const std::optional<PosterFolder> folder = PosterFolder::make();
  if (!folder || !render(*route, tools, source, folder->path(), deadline)) return std::nullopt;

  const std::optional<std::filesystem::path> png = first_with_extension(folder->path(), "png");
  const FileStream stream = png ? open_regular_file(*png, Links::kRefuse) : nullptr;
  if (stream == nullptr) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> picture = fit_image_to_jpeg(stream.get(), ImageFormat::kPng);
  if (!picture || is_placeholder_thumbnail(*picture)) return std::nullopt;
  return picture;
}

}  // namespace zd
