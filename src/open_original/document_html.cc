#include "open_original/document_html.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "base/file_descriptor.h"
#include "base/file_sync.h"
#include "process/child_process.h"
#include "util/file_extension.h"
#include "util/tree_removal.h"
#include "util/uuid.h"

namespace zd {
namespace {

constexpr std::array<std::string_view, 6> kConvertedExtensions{"doc", "docx", "rtf", "rtfd", "odt", "wordml"};

// One conversion's folder: new and private, beside the document so that its page renames into place on the same file
// system. Removed with the profile and anything the suite left when this ends.
class WorkFolder {
 public:
  explicit WorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  ~WorkFolder() { remove_tree(path_); }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

Status not_opened() { return fail(std::string(kDocumentNotOpenedText)); }

}  // namespace

bool needs_html_conversion(const std::filesystem::path& file, std::string_view media_kind) {
  if (media_kind != "document") return false;
  const std::string extension = lowercase_extension(file);
  for (const std::string_view converted : kConvertedExtensions)
    if (extension == converted) return true;
  return false;
}

std::filesystem::path converted_html_path(const std::filesystem::path& document) {
  return std::filesystem::path(document).replace_extension("html");
}

Status convert_document_to_html(const std::filesystem::path& document, const DocumentConverter& converter) {
  // The suite reads a relative path starting with "-" as an option.
  std::error_code error;
  const std::filesystem::path source = std::filesystem::absolute(document, error);
  if (error) return not_opened();
  const std::filesystem::path work_path = source.parent_path() / (".convert-" + new_uuid_v4());
  if (::mkdir(work_path.c_str(), 0700) != 0) return not_opened();
  const WorkFolder work(work_path);
  const std::filesystem::path out = work.path() / "out";

  const auto deadline = std::chrono::steady_clock::now() + converter.time_limit;
  const Result<OfficeProfile> profile = OfficeProfile::take(converter.office_profile, work.path(), deadline);
  if (!profile) return not_opened();
  const std::vector<std::string> argv =
      profile->convert_argv(converter.office, "html:HTML (StarWriter):EmbedImages", out, source);
  // Its temporary files stay in the work folder too, which goes whatever the suite leaves behind.
  const Result<pid_t> child = start_child(argv, work.path());
  if (!child) return fail(std::string(kDocumentNotStartedPrefix) + child.error());
  const Result<int> status = wait_child(*child, argv.front(), deadline);
  if (!status || *status != 0) return not_opened();

  // The suite reports a document it cannot read on its output and still ends with 0: only the page counts.
  const std::filesystem::path page = out / std::filesystem::path(source.filename()).replace_extension("html");
  const auto page_status = std::filesystem::symlink_status(page, error);
  if (error || !std::filesystem::is_regular_file(page_status)) return not_opened();
  // On the device before it takes the name that later calls reuse without looking inside.
  const FileDescriptor page_file(::open(page.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!page_file.valid() || !full_sync(page_file.get())) return not_opened();
  std::filesystem::rename(page, converted_html_path(source), error);
  if (error) return not_opened();
  return {};
}

}  // namespace zd
