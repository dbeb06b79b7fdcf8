/*
 * Five flags hold one drag's state: data, whether it is over the view, announced, dropped and
 * granted. Announcing and granting each wait until all their conditions hold, so data and drop may
 * come in either order.
 */
#include "shell/drop_grants.h"

#include <glib.h>

#include "json/json_writer.h"

namespace zd {

void DropGrants::on_data(const std::vector<std::string>& uris) {
  // Each data delivery replaces the paths; URIs that name no local file are dropped.
  paths_.clear();
  for (const std::string& uri : uris) {
    if (gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr)) {
      paths_.emplace_back(path);
      g_free(path);
    }
  }
  have_data_ = true;
  announce_if_ready();
  grant_if_dropped();
}

void DropGrants::on_motion() {
  inside_ = true;
  announce_if_ready();
}

void DropGrants::on_leave() {
  inside_ = false;
  // No leave event after a drop, nor without an earlier enter.
  if (dropped_ || !announced_) return;
  announced_ = false;
  events_.emit("zd-drag-leave", "{}");
}

void DropGrants::on_drop() {
  dropped_ = true;
  grant_if_dropped();
}

void DropGrants::announce_if_ready() {
  if (!inside_ || !have_data_ || announced_ || dropped_ || paths_.empty()) return;
  announced_ = true;
  json::JsonWriter payload;
  payload.begin_object();
  payload.key("count");
  payload.unsigned_integer(paths_.size());
  payload.end_object();
  events_.emit("zd-drag-enter", payload.take());
}

void DropGrants::grant_if_dropped() {
  if (!dropped_ || !have_data_ || granted_) return;
  // Set before the empty check: after a drop without files, later data is not granted.
  granted_ = true;
  for (const std::string& path : paths_) allow_read(allow_list_, path);
  if (paths_.empty()) return;
  json::JsonWriter payload;
  payload.begin_object();
  payload.key("paths");
  payload.begin_array();
  for (const std::string& path : paths_) payload.string(path);
  payload.end_array();
  payload.end_object();
  events_.emit("zd-drag-drop", payload.take());
}

}  // namespace zd
