#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "archive/storage_identity.h"
#include "base/file_descriptor.h"
#include "base/file_stamp.h"
#include "base/system_error.h"
#include "json/json_reader.h"
#include "util/read_file.h"
#include "util/safe_id.h"

namespace zd::archive {

namespace {

// Longer than any id or key a file of the program holds: a string this long is neither, whatever follows.
constexpr std::size_t kLongestString = 256;
constexpr std::string_view kWhiteSpace = " \t\r\n";
// What the lists' keys and the root's id take in a compact file beside their values.
constexpr std::size_t kLocationsKeyBytes = std::string_view(R"(,"locations":[])").size();
constexpr std::size_t kStorageIdKeyBytes = std::string_view(R"(,"storageId":"")").size();
// A compact file naming nothing: {"archives":[]}, less the comma its first id does not take.
constexpr std::size_t kEmptyFileBytes = std::string_view(R"({"archives":[]})").size() - 1;

// The files salvaged so far, each by its stamp: a damaged file left where it is (another's drive, or one showing more
// than a file may hold) is not read again at every listing while it stays as it was.
constexpr std::size_t kJudgedFilesKept = 16;
std::mutex judged_mutex;
std::deque<std::pair<FileStamp, SalvagedIdentity>> judged_files;

std::optional<SalvagedIdentity> judged_before(const FileStamp& stamp) {
  const std::lock_guard lock(judged_mutex);
  const auto judged = std::ranges::find(judged_files, stamp, &std::pair<FileStamp, SalvagedIdentity>::first);
  if (judged == judged_files.end()) return std::nullopt;
  return judged->second;
}

// Only a file whose stamp any later change is sure to move.
void remember_judged(const FileStamp& stamp, const SalvagedIdentity& salvaged) {
  if (!settled(stamp)) return;
  const std::lock_guard lock(judged_mutex);
  if (judged_files.size() == kJudgedFilesKept) judged_files.pop_front();
  judged_files.emplace_back(stamp, salvaged);
}

FileDescriptor open_identity_file(int storage_root) {
  return FileDescriptor(::openat(storage_root, std::string(kStorageIdentityFileName).c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

}  // namespace

bool StorageIdentity::names_archive(std::string_view id) const { return std::ranges::find(archives, id) != archives.end(); }

bool StorageIdentity::names_location(std::string_view id) const {
  return std::ranges::find(locations, id) != locations.end();
}

Result<StorageIdentity> parse_storage_identity(std::string_view text) {
  json::JsonReader reader(text);
  StorageIdentity identity;
  bool archives_read = false;
  auto read = reader.read_map([&](std::string_view key) -> Status {
    std::vector<std::string>* ids = key == kStorageIdentityArchivesKey    ? &identity.archives
                                    : key == kStorageIdentityLocationsKey ? &identity.locations
                                                                          : nullptr;
    if (key == kStorageIdentityStorageIdKey) return reader.read_string(identity.storage_id);
    if (ids == nullptr) {
      const std::size_t start = reader.bytes_read();
      if (auto skipped = reader.skip_value(); !skipped) return skipped;
      std::string_view value = text.substr(start, reader.bytes_read() - start);
      value.remove_prefix(std::min(value.find_first_not_of(" \t\r\n"), value.size()));
      identity.other_keys.emplace_back(std::string(key), std::string(value));
      return {};
    }
    archives_read |= ids == &identity.archives;
    return reader.read_list([&] { return reader.read_string(ids->emplace_back()); });
  });
  if (!read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  if (!archives_read) return fail("missing field `" + std::string(kStorageIdentityArchivesKey) + "`");
  return identity;
}

void IdentitySalvage::keep(std::size_t bytes) {
  kept_bytes_ += bytes;
  too_long_ = too_long_ || kEmptyFileBytes + kept_bytes_ > kStorageIdentityMaxBytes;
}

void IdentitySalvage::capture(std::string_view bytes) {
  if (!capturing_ || captured_too_long_) return;
  if (captured_.size() + bytes.size() > kStorageIdentityMaxBytes) {
    captured_too_long_ = true;
    captured_ = std::string();
    return;
  }
  captured_.append(bytes);
}

void IdentitySalvage::add_id(std::string id, bool location) {
  if (!(location ? found_locations_ : found_archives_).insert(id).second) return;
  if (location && found_.locations.empty()) keep(kLocationsKeyBytes);
  keep(id.size() + 3);  // its quotes and a comma
  (location ? found_.locations : found_.archives).push_back(std::move(id));
}

void IdentitySalvage::end_other_value() {
  if (!capturing_) return;
  capturing_ = false;
  std::string_view text = captured_;
  text.remove_prefix(std::min(text.find_first_not_of(kWhiteSpace), text.size()));
  text.remove_suffix(text.size() - std::min(text.find_last_not_of(kWhiteSpace) + 1, text.size()));
  // A value cut off, or one the damage reached, is no value.
  json::JsonReader reader(text);
  const bool whole = !captured_too_long_ && !text.empty() && reader.skip_value() && reader.finish();
  const bool known =
      std::ranges::any_of(found_.other_keys, [&](const auto& other) { return other.first == captured_key_; });
  if (whole && !known) {
    keep(captured_key_.size() + text.size() + 4);
    found_.other_keys.emplace_back(std::move(captured_key_), std::string(text));
  }
  captured_ = std::string();
  captured_too_long_ = false;
}

// A string at the top of the file followed by a colon: the key whose value follows.
void IdentitySalvage::key() {
  Pending key = std::move(*pending_);
  pending_.reset();
  end_other_value();
  const std::string quoted = '"' + key.text + '"';
  std::string decoded;
  if (key.too_long || !json::JsonReader(quoted).read_string(decoded)) {
    list_ = List::kNone;
    return;
  }
  list_ = decoded == kStorageIdentityArchivesKey    ? List::kArchives
          : decoded == kStorageIdentityLocationsKey ? List::kLocations
          : decoded == kStorageIdentityStorageIdKey ? List::kStorageId
                                                    : List::kOther;
  if (list_ != List::kOther) return;
  capturing_ = true;
  captured_key_ = std::move(decoded);
  captured_depth_ = depth_;
}

// A string followed by anything but a colon: an id of the list its key names, when it stands in that list.
void IdentitySalvage::value() {
  Pending value = std::move(*pending_);
  pending_.reset();
  if (value.too_long || value.escaped || !is_safe_id(value.text)) return;
  if ((list_ == List::kArchives || list_ == List::kLocations) && value.depth <= 2) {
    add_id(std::move(value.text), list_ == List::kLocations);
  } else if (list_ == List::kStorageId && value.depth <= 1) {
    // The first the file shows is the one written with it; another is what the damage brought.
    if (found_.storage_id.empty()) {
      keep(kStorageIdKeyBytes + value.text.size());
      found_.storage_id = std::move(value.text);
    }
    list_ = List::kNone;
  }
}

std::size_t IdentitySalvage::read_in_string(std::string_view piece, std::size_t at) {
  if (escape_next_) {
    escape_next_ = false;
    string_.too_long = string_.too_long || string_.text.size() == kLongestString;
    if (!string_.too_long) string_.text.push_back(piece[at]);
    capture(piece.substr(at, 1));
    return at + 1;
  }
  // The string's bytes a run at a time: a file past its bound is mostly those.
  const std::size_t stop = std::min(piece.find_first_of("\\\"", at), piece.size());
  const std::string_view run = piece.substr(at, stop - at);
  const std::size_t room = kLongestString - std::min(string_.text.size(), kLongestString);
  string_.text.append(run.substr(0, room));
  string_.too_long = string_.too_long || run.size() > room;
  capture(piece.substr(at, std::min(stop + 1, piece.size()) - at));
  if (stop == piece.size()) return stop;
  if (piece[stop] == '\\') {
    string_.too_long = string_.too_long || string_.text.size() == kLongestString;
    if (!string_.too_long) string_.text.push_back('\\');
    string_.escaped = true;
    escape_next_ = true;
    return stop + 1;
  }
  in_string_ = false;
  pending_ = std::exchange(string_, Pending());
  return stop + 1;
}

void IdentitySalvage::read_outside_string(char c) {
  if (capturing_ && depth_ == captured_depth_ && (c == ',' || c == '}' || c == ']')) end_other_value();
  if (c == ':' && pending_ && pending_->depth <= 1) return key();
  capture(std::string_view(&c, 1));
  if (kWhiteSpace.find(c) != std::string_view::npos) return;
  // A key inside another key's value names nothing.
  if (c == ':' && pending_) return pending_.reset();
  if (pending_) value();
  if (c == '"') {
    in_string_ = true;
    string_.depth = depth_;
  } else if (c == '{' || c == '[') {
    ++depth_;
  } else if ((c == '}' || c == ']') && depth_ > 0) {
    --depth_;
  }
}

void IdentitySalvage::feed(std::string_view piece) {
  for (std::size_t at = 0; at < piece.size() && !too_long_;) {
    if (in_string_) {
      at = read_in_string(piece, at);
    } else {
      read_outside_string(piece[at++]);
    }
  }
}

SalvagedIdentity IdentitySalvage::finish() && {
  // A string cut off inside is not a whole id; one the text ends after is.
  if (!in_string_ && pending_) value();
  if (!in_string_) end_other_value();
  return {std::move(found_), too_long_};
}

SalvagedIdentity salvage_storage_identity(std::string_view text) {
  IdentitySalvage salvage;
  salvage.feed(text);
  return std::move(salvage).finish();
}

SalvagedIdentity salvage_storage_identity_in(int storage_root) {
  const FileDescriptor file = open_identity_file(storage_root);
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  const FileStamp stamp = file_stamp(info);
  if (auto judged = judged_before(stamp)) return std::move(*judged);
  IdentitySalvage salvage;
  std::string piece(std::size_t{1} << 16, '\0');
  for (std::size_t read_so_far = 0; read_so_far < kSalvagedIdentityMaxBytes && !salvage.too_long();) {
    const ssize_t got = ::read(file.get(), piece.data(), std::min(piece.size(), kSalvagedIdentityMaxBytes - read_so_far));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    salvage.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    read_so_far += static_cast<std::size_t>(got);
  }
  SalvagedIdentity salvaged = std::move(salvage).finish();
  remember_judged(stamp, salvaged);
  return salvaged;
}

SalvagedIdentity salvage_storage_identity_of(const std::filesystem::path& storage_root) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.valid() ? salvage_storage_identity_in(folder.get()) : SalvagedIdentity();
}

Result<std::optional<StorageIdentity>> read_storage_identity_in(int storage_root) {
  const FileDescriptor file = open_identity_file(storage_root);
  if (!file.valid()) {
    if (errno == ENOENT) return std::nullopt;
    return fail(last_system_error_text());
  }
  auto bytes = read_open_file_bytes(file.get(), kStorageIdentityMaxBytes);
  if (!bytes) return fail(std::move(bytes.error()));
  auto identity = parse_storage_identity(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!identity) return fail(std::move(identity.error()));
  return std::move(*identity);
}

Result<std::optional<StorageIdentity>> read_storage_identity(const std::filesystem::path& storage_root) {
  const FileDescriptor folder(::open(storage_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return fail(last_system_error_text());
  }
  return read_storage_identity_in(folder.get());
}

}  // namespace zd::archive
