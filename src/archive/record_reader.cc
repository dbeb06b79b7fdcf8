#include "archive/record_reader.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "archive/record_format.h"
#include "base/huge_pages.h"
#include "base/utf8.h"
#include "json/json_reader.h"
#include "util/read_file.h"

namespace zd::archive {
namespace {

using json::JsonReader;

// The reader, and what keeps the bytes it reads alive when a long text may be kept as a view of them (null: every
// text is copied).
struct Source {
  JsonReader reader;
  std::shared_ptr<const void> bytes;
  std::string scratch;
  bool heads_only = false;  // the asset list is passed over
  // Told, after each asset, how far the parse has read.
  std::function<void(std::size_t)> assets_read_up_to = {};
};

template <class Record>
Status read_value(Source& source, Record& record)
  requires requires { RecordFormat<Record>::kFields; };
Status read_value(Source& source, std::vector<Asset>& assets);

Status read_value(Source& source, std::string& text) { return source.reader.read_string(text); }

Status read_value(Source& source, SharedText& text) {
  std::string_view read;
  if (auto got = source.reader.read_string_view(read, source.scratch); !got) return got;
  const bool borrowed = source.bytes != nullptr && read.data() != source.scratch.data();
  text = borrowed ? SharedText(source.bytes, read) : SharedText(std::string(read));
  return {};
}

Status read_value(Source& source, bool& flag) { return source.reader.read_bool(flag); }

Status read_value(Source& source, double& number) { return source.reader.read_number(number); }

template <class Integer>
Status read_integer(Source& source, const json::IntegerType& type, Integer& number) {
  json::FoundValue found;
  if (auto read = source.reader.read_integer(type, found); !read) return read;
  number = found.kind == json::FoundValue::Kind::kSigned ? static_cast<Integer>(found.signed_value)
                                                         : static_cast<Integer>(found.unsigned_value);
  return {};
}

Status read_value(Source& source, std::uint8_t& number) { return read_integer(source, json::kU8, number); }
Status read_value(Source& source, std::uint32_t& number) { return read_integer(source, json::kU32, number); }
Status read_value(Source& source, std::uint64_t& number) { return read_integer(source, json::kU64, number); }
Status read_value(Source& source, std::int32_t& number) { return read_integer(source, json::kI32, number); }

// Missing or null is absent.
template <class Value>
Status read_value(Source& source, std::optional<Value>& value) {
  auto is_null = source.reader.read_null();
  if (!is_null) return std::unexpected(std::move(is_null.error()));
  if (*is_null) {
    value.reset();
    return {};
  }
  return read_value(source, value.emplace());
}

// Room for more elements, sized by the bytes the list's elements took so far and the bytes left: when the list
// runs to the end of the text, as the asset list does, one allocation holds it, where doubling would move every
// element again and touch fresh memory at each step. Under a thousand elements the guess is capped, so that a
// short list early in the text is not sized by the lists after it; at least it doubles, like the vector.
template <class Element>
void grow(std::vector<Element>& list, std::size_t list_bytes, std::size_t bytes_left) {
  constexpr std::size_t kFirst = 16;
  constexpr std::size_t kTrusted = 1024;
  std::size_t capacity = std::max(kFirst, 2 * list.capacity());
  if (list.size() >= kFirst && list_bytes > 0) {
    const double per_element = static_cast<double>(list_bytes) / static_cast<double>(list.size());
    // A sixteenth more, for elements a little shorter than the first ones.
    const auto estimate = list.size() + static_cast<std::size_t>(static_cast<double>(bytes_left) / per_element * 1.0625);
    capacity = std::max(capacity, list.size() < kTrusted ? std::min(estimate, kTrusted) : estimate);
  }
  std::vector<Element> bigger;
  bigger.reserve(capacity);
  // The asset list of a large catalogue is tens of megabytes, filled once.
  advise_huge_pages(bigger.data(), bigger.capacity() * sizeof(Element));
  std::move(list.begin(), list.end(), std::back_inserter(bigger));
  list.swap(bigger);
}

template <class Element>
Status read_list(Source& source, std::vector<Element>& list, const std::function<void(std::size_t)>& read_up_to = {}) {
  list.clear();
  JsonReader& reader = source.reader;
  const std::size_t start = reader.bytes_read();
  return reader.read_list([&]() -> Status {
    if (list.size() == list.capacity()) grow(list, reader.bytes_read() - start, reader.bytes_left());
    if (auto read = read_value(source, list.emplace_back()); !read) return read;
    if (read_up_to) read_up_to(reader.bytes_read());
    return {};
  });
}

template <class Element>
Status read_value(Source& source, std::vector<Element>& list) {
  return read_list(source, list);
}

// Checked as a JSON array and, for a read of the heads, passed over: nearly all of a catalogue is its assets.
Status read_value(Source& source, std::vector<Asset>& assets) {
  if (source.heads_only && source.reader.next_opens('[')) return source.reader.skip_value();
  return read_list(source, assets, source.assets_read_up_to);
}

template <class Record>
Status read_value(Source& source, Record& record)
  requires requires { RecordFormat<Record>::kFields; }
{
  using Format = RecordFormat<Record>;
  return source.reader.read_record(Format::kName, Format::kFields, [&](std::size_t field) {
    return std::visit([&](auto member) { return read_value(source, record.*member); }, Format::kFields[field].member);
  });
}

Result<ArchiveIndex> parse(Source& source) {
  ArchiveIndex index;
  if (auto read = read_value(source, index); !read) return fail(std::move(read.error()));
  if (auto end = source.reader.finish(); !end) return fail(std::move(end.error()));
  return index;
}

// For bytes not yet known to be UTF-8.
Result<ArchiveIndex> parse_bytes(Source& source, std::string_view bytes) {
  auto index = parse(source);
  // A whole read checked every byte but those of strings passed over; a read cut short checks the rest here.
  if ((!index || source.reader.skipped_invalid_utf8()) && !is_valid_utf8(bytes)) return fail(std::string(kNotUtf8Text));
  return index;
}

}  // namespace

Result<ArchiveIndex> parse_index(std::string_view text) {
  Source source{JsonReader(text), nullptr, {}};
  return parse(source);
}

Result<ArchiveIndex> parse_index(std::shared_ptr<const void> owner, std::string_view text) {
  Source source{JsonReader(text), std::move(owner), {}};
  return parse(source);
}

Result<ArchiveIndex> parse_index_bytes(std::shared_ptr<const void> owner, std::string_view bytes,
                                       std::function<void(std::size_t)> assets_read_up_to) {
  Source source{JsonReader(bytes), std::move(owner), {}, false, std::move(assets_read_up_to)};
  return parse_bytes(source, bytes);
}

Result<ArchiveIndex> parse_index_heads(std::string_view bytes) {
  Source source{JsonReader(bytes), nullptr, {}, true};
  return parse_bytes(source, bytes);
}

Result<ArchiveIndex> parse_index(std::shared_ptr<const std::string> text) {
  const std::string_view view = *text;
  return parse_index(std::move(text), view);
}

}  // namespace zd::archive
