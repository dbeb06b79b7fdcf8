#include "shell/drop_grants.h"

#include <glib.h>

namespace zd {

void DropGrants::on_data(const std::vector<std::string>& uris) {
  paths_.clear();
  for (const std::string& uri : uris) {
    if (gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr)) {
      paths_.emplace_back(path);
      g_free(path);
    }
  }
  have_data_ = true;
  grant_if_dropped();
}

void DropGrants::on_drop() {
  dropped_ = true;
  grant_if_dropped();
}

void DropGrants::grant_if_dropped() {
  if (!dropped_ || !have_data_ || granted_) return;
  granted_ = true;
  for (const std::string& path : paths_) allow_read(allow_list_, path);
}

}  // namespace zd
