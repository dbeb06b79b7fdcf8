#pragma once

#include <string>

#include <glib.h>

namespace zd {

inline constexpr char kWindowIconResource[] = "/com/quorvane/file/pages/brand/quorvane-shield-compact.svg";

// Makes the embedded resources known to GLib (once); the lookups below do it themselves.
void register_shell_resources();

// The text of one of the shell's own embedded resources, by its path under /com/quorvane/file/ (for example
// "bridge.js"); empty when there is none.
std::string shell_resource_text(const std::string& name);

// The embedded page files, by key ("/home/index.html"), decompressed.
bool page_file_exists(const std::string& key);
// The file's bytes (a new reference); the root page must exist, so this never answers null for a key that
// page_file_exists admitted.
GBytes* page_file(const std::string& key);

}  // namespace zd
