#include "original/checked_originals.h"

#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd::original {

CheckedOriginals::CheckedOriginals(const std::filesystem::path& root) {
  auto text = read_text_file(root / kCheckedOriginalsFileName);
  if (!text) return;
  text_ = std::move(*text);
  // About 37 bytes a line.
  ids_.reserve(text_.size() / 37 + 1);
  for (std::string_view rest = text_; !rest.empty();) {
    const auto end = rest.find('\n');
    ids_.insert(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
}

void write_checked_originals(const std::filesystem::path& root, std::span<const std::string_view> ids) {
  std::string text;
  for (const std::string_view id : ids) {
    text += id;
    text += '\n';
  }
  (void)write_atomic(root / kCheckedOriginalsFileName, text);
}

}  // namespace zd::original
