#include "archive/listing_upkeep.h"

namespace zd::archive {

void remove_previews(const std::filesystem::path& root) {
  for (const char* name : {"preview", ".preview"}) {
    std::error_code ignored;
    std::filesystem::remove_all(root / name, ignored);
  }
}

}  // namespace zd::archive
