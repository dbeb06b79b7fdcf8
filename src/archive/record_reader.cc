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

// Doubles the capacity like the vector would, but advises the new storage before it is touched: the
// asset list of a large catalogue is tens of megabytes.
template <class Element>
void grow(std::vector<Element>& list) {
  std::vector<Element> bigger;
  bigger.reserve(std::max<std::size_t>(16, 2 * list.capacity()));
  advise_huge_pages(bigger.data(), bigger.capacity() * sizeof(Element));
  std::move(list.begin(), list.end(), std::back_inserter(bigger));
  list.swap(bigger);
}

template <class Element>
Status read_value(JsonReader& reader, std::vector<Element>& list) {
  list.clear();
  return reader.read_list([&] {
    if (list.size() == list.capacity()) grow(list);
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
