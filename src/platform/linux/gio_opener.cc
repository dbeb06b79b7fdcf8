#include "platform/linux/gio_opener.h"

#include <gio/gio.h>

#include <string>

namespace zd {

Status GioOpener::open(const std::filesystem::path& file) {
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (uri == nullptr) return fail(std::string(kFileNotOpenedText));
  // The launch's own error names the type or the program; the user hears one sentence either way.
  const bool launched = g_app_info_launch_default_for_uri(uri, nullptr, nullptr);
  g_free(uri);
  if (!launched) return fail(std::string(kFileNotOpenedText));
  return {};
}

}  // namespace zd
