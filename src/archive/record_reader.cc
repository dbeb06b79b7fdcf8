#include "archive/record_reader.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "archive/record_format.h"
#include "base/huge_pages.h"
#include "json/json_reader.h"

namespace zd::archive {
namespace {

using json::JsonReader;

template <class Record>
Status read_value(JsonReader& reader, Record& record)
  requires requires { RecordFormat<Record>::kFields; };

Status read_value(JsonReader& reader, std::string& text) { return reader.read_string(text); }

Status read_value(JsonReader& reader, bool& flag) { return reader.read_bool(flag); }

Status read_value(JsonReader& reader, double& number) { return reader.read_number(number); }

template <class Integer>
Status read_integer(JsonReader& reader, const json::IntegerType& type, Integer& number) {
  json::FoundValue found;
  if (auto read = reader.read_integer(type, found); !read) return read;
  number = found.kind == json::FoundValue::Kind::kSigned ? static_cast<Integer>(found.signed_value)
                                                         : static_cast<Integer>(found.unsigned_value);
  return {};
}

Status read_value(JsonReader& reader, std::uint8_t& number) { return read_integer(reader, json::kU8, number); }
Status read_value(JsonReader& reader, std::uint32_t& number) { return read_integer(reader, json::kU32, number); }
Status read_value(JsonReader& reader, std::uint64_t& number) { return read_integer(reader, json::kU64, number); }
Status read_value(JsonReader& reader, std::int32_t& number) { return read_integer(reader, json::kI32, number); }

// Missing or null is absent.
template <class Value>
Status read_value(JsonReader& reader, std::optional<Value>& value) {
  auto is_null = reader.read_null();
  if (!is_null) return std::unexpected(std::move(is_null.error()));
  if (*is_null) {
    value.reset();
    return {};
  }
  return read_value(reader, value.emplace());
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
Status read_value(JsonReader& reader, std::vector<Element>& list) {
  list.clear();
  const std::size_t start = reader.bytes_read();
  return reader.read_list([&] {
    if (list.size() == list.capacity()) grow(list, reader.bytes_read() - start, reader.bytes_left());
    return read_value(reader, list.emplace_back());
  });
}

template <class Record>
Status read_value(JsonReader& reader, Record& record)
  requires requires { RecordFormat<Record>::kFields; }
{
  using Format = RecordFormat<Record>;
  return reader.read_record(Format::kName, Format::kFields, [&](std::size_t field) {
    return std::visit([&](auto member) { return read_value(reader, record.*member); }, Format::kFields[field].member);
  });
}

}  // namespace

Result<ArchiveIndex> parse_index(std::string_view text) {
  JsonReader reader(text);
  ArchiveIndex index;
  if (auto read = read_value(reader, index); !read) return fail(std::move(read.error()));
  if (auto end = reader.finish(); !end) return fail(std::move(end.error()));
  return index;
}

}  // namespace zd::archive
