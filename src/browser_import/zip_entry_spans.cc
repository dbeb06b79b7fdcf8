#include "browser_import/zip_entry_spans.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "package/package_format.h"

namespace zd {
namespace {

constexpr std::uint64_t kZip64ExtraId = 0x0001;

// The bytes [start, end) of one entry's local record.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// The central header at `at` when it names `expected`: its local record, and where the next central header starts;
// nothing when it names another entry or either header runs past the zip.
std::optional<std::pair<Span, std::uint64_t>> local_span(std::span<const std::uint8_t> zip, std::uint64_t at,
                                                         const ListedEntry& expected) {
  if (at > zip.size() || zip.size() - at < zip::kCentralHeaderBytes) return std::nullopt;
  if (zip_field(zip, at, 4) != zip::kCentralHeaderSignature) return std::nullopt;
  std::uint64_t stored = zip_field(zip, at + 20, 4);
  const std::uint64_t inflated = zip_field(zip, at + 24, 4);
  const std::uint64_t name_bytes = zip_field(zip, at + 28, 2);
  const std::uint64_t extra_bytes = zip_field(zip, at + 30, 2);
  const std::uint64_t comment_bytes = zip_field(zip, at + 32, 2);
  std::uint64_t local = zip_field(zip, at + 42, 4);
  const std::uint64_t next = at + zip::kCentralHeaderBytes + name_bytes + extra_bytes + comment_bytes;
  if (next > zip.size()) return std::nullopt;
  const auto name = zip.subspan(at + zip::kCentralHeaderBytes, name_bytes);
  if (!std::ranges::equal(name, expected.raw_name, {}, {}, [](char c) { return static_cast<std::uint8_t>(c); })) {
    return std::nullopt;
  }
  // A full field's value is in the zip64 extra field, which holds only the full ones, in this order.
  for (std::uint64_t field = at + zip::kCentralHeaderBytes + name_bytes; field + 4 <= next - comment_bytes;) {
    const std::uint64_t id = zip_field(zip, field, 2);
    const std::uint64_t size = zip_field(zip, field + 2, 2);
    if (field + 4 + size > next - comment_bytes) return std::nullopt;
    if (id == kZip64ExtraId) {
      std::uint64_t value = field + 4;
      const auto take = [&](std::uint64_t& out) {
        if (out != 0xFFFFFFFF) return true;
        if (value + 8 > field + 4 + size) return false;
        out = zip_field(zip, value, 8);
        value += 8;
        return true;
      };
      std::uint64_t inflated_full = inflated;
      if (!take(inflated_full) || !take(stored) || !take(local)) return std::nullopt;
    }
    field += 4 + size;
  }
  if (stored != expected.stored_bytes) return std::nullopt;
  if (local > zip.size() || zip.size() - local < zip::kLocalHeaderBytes) return std::nullopt;
  if (zip_field(zip, local, 4) != zip::kLocalHeaderSignature) return std::nullopt;
  const std::uint64_t header =
      zip::kLocalHeaderBytes + zip_field(zip, local + 26, 2) + zip_field(zip, local + 28, 2);
  if (stored > zip.size()) return std::nullopt;
  return std::pair{Span{local, local + header + stored}, next};
}

// The local records of the directory when it lists exactly `listed`; nothing when it lists anything else.
std::optional<std::vector<Span>> listed_spans(std::span<const std::uint8_t> zip, const ZipDirectory& directory,
                                              std::span<const ListedEntry> listed) {
  if (directory.entries != listed.size()) return std::nullopt;
  std::vector<Span> spans;
  std::uint64_t at = directory.offset;
  for (const ListedEntry& entry : listed) {
    const auto found = local_span(zip, at, entry);
    if (!found) return std::nullopt;
    spans.push_back(found->first);
    at = found->second;
  }
  return spans;
}

}  // namespace

bool entries_lie_apart(std::span<const std::uint8_t> zip, const ZipDirectory& directory,
                       std::span<const ListedEntry> listed) {
  auto spans = listed_spans(zip, directory, listed);
  if (!spans) return false;
  std::ranges::sort(*spans, {}, &Span::start);
  for (std::size_t i = 0; i < spans->size(); ++i) {
    const std::uint64_t next_start = i + 1 < spans->size() ? (*spans)[i + 1].start : directory.offset;
    if ((*spans)[i].end > next_start) return false;
  }
  return true;
}

}  // namespace zd
