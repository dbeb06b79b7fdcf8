#include "keys/retired_key_log.h"

#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/json_parse.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/nlohmann_value_writer.h"
#include "util/atomic_file.h"
#include "util/read_file.h"
#include "util/timestamp.h"

namespace zd {
namespace {

// Some ten thousand entries; a longer log is moved aside like any unreadable one.
constexpr std::size_t kMaxLogBytes = 1024 * 1024;

// The earlier entries, or none when the file exists but is not a readable JSON array.
std::optional<nlohmann::json> read_entries(const std::filesystem::path& path) {
  const auto bytes = read_file_bytes(path, kMaxLogBytes, FinalLink::kRefuse);
  if (!bytes) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return nlohmann::json::array();
    return std::nullopt;
  }
  // Deeper nesting than the other readers allow is unreadable too: writing it back would recurse once per level.
  auto entries = parse_json(*bytes, json::kMaxNesting);
  if (!entries || !entries->is_array()) return std::nullopt;
  return entries;
}

// Keeps an unreadable log for the user instead of overwriting the history it may hold; gives its new path.
Result<std::filesystem::path> move_aside(const std::filesystem::path& path) {
  std::string stamp = now_iso();
  for (char& c : stamp) {
    if (c == ':') c = '-';
  }
  std::filesystem::path aside = path.string() + ".unreadable-" + stamp;
  if (std::rename(path.c_str(), aside.c_str()) != 0) return fail(last_system_error_text());
  return aside;
}

}  // namespace

Status append_retired_key(const std::filesystem::path& path, std::string_view address, std::string_view retired_at) {
  auto entries = read_entries(path);
  std::optional<std::filesystem::path> aside;
  if (!entries) {
    auto moved = move_aside(path);
    if (!moved) return fail(moved.error());
    aside = std::move(*moved);
    entries = nlohmann::json::array();
  }
  entries->push_back({{"address", address}, {"retiredAt", retired_at}});
  json::JsonWriter writer(json::Layout::kPretty);
  json::write_nlohmann_value(writer, *entries);
  const Status written = write_atomic(path, writer.text());
  // A failed write changes nothing: the unreadable log goes back under its own name.
  if (!written && aside) std::rename(aside->c_str(), path.c_str());
  return written;
}

}  // namespace zd
