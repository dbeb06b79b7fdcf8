#include "util/temp_folder.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <system_error>

#include "base/system_error.h"
#include "util/private_folder.h"

namespace zd {

std::filesystem::path system_temp_folder() {
  const char* tmpdir = ::getenv("TMPDIR");
  if (tmpdir != nullptr && tmpdir[0] == '/') return tmpdir;
  return "/tmp";
}

namespace {

// A missing temporary folder is made as the app makes its own folders: private.
Status ensure_system_temp_folder() { return create_private_folders(system_temp_folder()); }

}  // namespace

Result<PrivateTempFolder> PrivateTempFolder::create(std::string_view prefix) {
  if (Status made = ensure_system_temp_folder(); !made) return fail(made.error());
  std::string name = (system_temp_folder() / prefix).string() + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) return fail(last_system_error_text());
  return PrivateTempFolder(std::filesystem::path(name));
}

Result<PrivateTempFolder> PrivateTempFolder::create_named(std::string_view name) {
  if (Status made = ensure_system_temp_folder(); !made) return fail(made.error());
  std::filesystem::path path = system_temp_folder() / name;
  if (::mkdir(path.c_str(), 0700) != 0) return fail(last_system_error_text());
  return PrivateTempFolder(std::move(path));
}

PrivateTempFolder::~PrivateTempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;  // nothing can be done about a copy that will not go; the folder stays private
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zd
