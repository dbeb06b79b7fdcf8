#include "util/temp_folder.h"

#include <stdlib.h>

namespace zd {

std::filesystem::path system_temp_folder() {
  const char* tmpdir = ::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

}  // namespace zd
