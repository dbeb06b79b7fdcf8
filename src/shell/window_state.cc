/*
 * Saves the main window's last frame and maximized flag as four integers and a boolean in one
 * group of a GLib key file under the XDG state folder, and reads them back. Writing creates the
 * folder and then replaces the file atomically. Reading gives nothing on a load failure, on any
 * missing or malformed key, or on a width or height that is not positive.
 */
#include "shell/window_state.h"

#include <glib.h>

#include <string>

#include "util/app_identity.h"
#include "util/atomic_file.h"
#include "util/private_folder.h"
#include "util/xdg_folders.h"

namespace zd {
namespace {

constexpr char kGroup[] = "main";

}  // namespace

std::optional<std::filesystem::path> window_state_file() {
  auto state_home = xdg_state_home();
  if (!state_home) return std::nullopt;
  // There is no path when no state folder can be found, and then neither read nor write can be
  // called.
  return *state_home / kBundleId / "window-state.ini";
}

std::optional<WindowState> read_window_state(const std::filesystem::path& file) {
  GKeyFile* keys = g_key_file_new();
  GError* error = nullptr;
  std::optional<WindowState> state;
  if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, &error)) {
    // Each read is skipped once one has failed, so that the first error is the one kept.
    const auto number = [&](const char* key) {
      return error == nullptr ? g_key_file_get_integer(keys, kGroup, key, &error) : 0;
    };
    WindowState read;
    read.frame = {number("x"), number("y"), number("width"), number("height")};
    // The && skips the boolean read once an earlier key has failed, as number does for the
    // integers.
    read.maximized = error == nullptr && g_key_file_get_boolean(keys, kGroup, "maximized", &error);
    // x and y may be negative, as with a window on a monitor left of the origin, but a zero or
    // negative size counts as no state.
    if (error == nullptr && read.frame.width > 0 && read.frame.height > 0) state = read;
  }
  // This frees the error whether load or a key read set it.
  if (error != nullptr) g_error_free(error);
  g_key_file_free(keys);
  return state;
}

Status write_window_state(const std::filesystem::path& file, const WindowState& state) {
  // A folder failure is returned as it is, before any key file is allocated.
  if (auto folder = create_private_folders(file.parent_path()); !folder) return folder;
  GKeyFile* keys = g_key_file_new();
  g_key_file_set_integer(keys, kGroup, "x", state.frame.x);
  g_key_file_set_integer(keys, kGroup, "y", state.frame.y);
  g_key_file_set_integer(keys, kGroup, "width", state.frame.width);
  g_key_file_set_integer(keys, kGroup, "height", state.frame.height);
  g_key_file_set_boolean(keys, kGroup, "maximized", state.maximized);
  // The text is serialized with no length or error out-parameters and is released with g_free once
  // the atomic write has returned.
  gchar* text = g_key_file_to_data(keys, nullptr, nullptr);
  Status written = write_atomic(file, std::string_view(text));
  g_free(text);
  g_key_file_free(keys);
  return written;
}

}  // namespace zd
