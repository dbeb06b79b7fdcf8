#include "archive/tags_file.h"

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/huge_pages.h"
#include "base/system_error.h"
#include "base/utf8.h"
#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
#include "json/nlohmann_value_writer.h"
#include "json/string_scan.h"
#include "util/read_file.h"

namespace zd::archive {
namespace {

// Where one asset's entry `"id":value` is in a compact text: [begin, end), the value from value_begin; when the
// text has none, begin == end is where it would go.
struct EntryPlace {
  std::size_t begin = 0;
  std::size_t value_begin = 0;
  std::size_t end = 0;
  bool found() const { return begin != end; }
};

// The escape the writer gives for the character after the reverse solidus at `at`: its length, or 0 for any other.
std::size_t writer_escape_length(std::string_view text, std::size_t at) {
  const auto byte_at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  switch (byte_at(at + 1)) {
    case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': return 2;
    case 'u': break;
    default: return 0;
  }
  // \u00XX in lowercase hex, for a control character without a short escape of its own.
  if (byte_at(at + 2) != '0' || byte_at(at + 3) != '0' || (byte_at(at + 4) != '0' && byte_at(at + 4) != '1')) return 0;
  const char last = byte_at(at + 5);
  const bool hex = (last >= '0' && last <= '9') || (last >= 'a' && last <= 'f');
  if (!hex) return 0;
  const int code = (byte_at(at + 4) - '0') * 16 + (last <= '9' ? last - '0' : last - 'a' + 10);
  return code == '\b' || code == '\f' || code == '\n' || code == '\r' || code == '\t' ? 0 : 6;
}

// The place of `asset_id`'s entry when the text is byte for byte what the writer gives for an object of lists of
// strings, keys plain (no escape) and in ascending byte order, as every tag edit leaves it; nullopt for any other text.
// A tag may hold any character, escaped as the writer escapes it. One pass without the strict reader: each edit
// reads a file of megabytes, and what passes here is JSON it accepts.
std::optional<EntryPlace> entry_in_writer_form(std::string_view text, std::string_view asset_id) {
  constexpr std::size_t kNone = std::string_view::npos;
  const auto byte_at = [&](std::size_t at) { return at < text.size() ? text[at] : '\0'; };
  // Just past the string opening at `at`, or kNone; with `escapes`, the writer's escapes are taken.
  const auto string_end = [&](std::size_t at, bool escapes) {
    if (byte_at(at) != '"') return kNone;
    for (std::size_t run = at + 1;;) {
      bool non_ascii = false;
      const std::size_t stop = json::find_string_stop(text.data(), run, text.size(), non_ascii);
      if (non_ascii && !is_valid_utf8(text.substr(run, stop - run))) return kNone;
      if (byte_at(stop) == '"') return stop + 1;
      const std::size_t escape = escapes && byte_at(stop) == '\\' ? writer_escape_length(text, stop) : 0;
      if (escape == 0) return kNone;
      run = stop + escape;
    }
  };
  // Just past the list of strings opening at `at`, or kNone.
  const auto list_end = [&](std::size_t at) {
    if (byte_at(at) != '[') return kNone;
    if (byte_at(++at) != ']') {
      for (at = string_end(at, true); byte_at(at) == ','; at = string_end(at + 1, true)) {
      }
      if (at == kNone || byte_at(at) != ']') return kNone;
    }
    return at + 1;
  };
  if (byte_at(0) != '{') return std::nullopt;
  std::optional<EntryPlace> place;
  std::string_view previous_key;
  std::size_t at = 1;  // at an entry, then at the '}' after the last
  while (byte_at(at) != '}') {
    const std::size_t begin = at;
    const std::size_t key_end = string_end(begin, false);
    if (key_end == kNone || byte_at(key_end) != ':') return std::nullopt;
    at = list_end(key_end + 1);
    if (at == kNone) return std::nullopt;
    const std::string_view key = text.substr(begin + 1, key_end - begin - 2);
    if (begin != 1 && !(previous_key < key)) return std::nullopt;
    if (!place && key >= asset_id) {
      place = key == asset_id ? EntryPlace{begin, key_end + 1, at} : EntryPlace{begin, begin, begin};
    }
    previous_key = key;
    // A comma is followed by an entry.
    if (byte_at(at) == ',' && byte_at(at + 1) == '"') {
      ++at;
    } else if (byte_at(at) != '}') {
      return std::nullopt;
    }
  }
  if (at + 1 != text.size()) return std::nullopt;
  return place ? *place : EntryPlace{at, at, at};
}

// The text in the writer's form and the place of `asset_id`'s entry in it: the file's own text when it already is,
// else the object it holds written again. `rewritten` is empty when the file's text serves.
struct TagsText {
  std::string_view file;
  std::string rewritten;
  EntryPlace entry;
  std::string_view text() const { return rewritten.empty() ? file : std::string_view(rewritten); }
};

// One member of a text written again: its key, decoded, in the keys' buffer, and `"key":value` in the members'. Of
// 32 bits, as a text within kMaxTagsFileBytes is written again no longer than it is, but for a few bytes a number.
struct Member {
  std::uint32_t key_at = 0;
  std::uint32_t key_size = 0;
  std::uint32_t text_at = 0;
  std::uint32_t value_offset = 0;  // from text_at
  std::uint32_t text_size = 0;
};

// `value` (a value the strict reader passed) written compact: a list of tag texts as it is, any other value through
// a document of its own; either only when it is no longer than a list of tags may be.
Status append_compact_value(std::string& out, std::string_view value) {
  if (value.size() > kMaxTagsValueBytes) return fail(std::string(kTagsEntryTooLongText));
  json::JsonReader reader(value);
  std::vector<std::string> tags;
  if (value.starts_with('[') && reader.read_list([&] { return reader.read_string(tags.emplace_back()); }) &&
      reader.finish()) {
    json::JsonWriter writer;
    writer.begin_array();
    for (const std::string& tag : tags) writer.string(tag);
    writer.end_array();
    out.append(writer.text());
    return {};
  }
  // A value the strict check passes may still be one no changeable value holds (1e400, a lone surrogate escape).
  auto parsed = json::read_json_value(value);
  if (!parsed) return fail(std::move(parsed.error()));
  json::JsonWriter writer;
  json::write_nlohmann_value(writer, *parsed);
  out.append(writer.text());
  return {};
}

// A text in another form, checked by the strict reader (which words what is wrong and where) and written again member
// by member, compact, keys in ascending byte order, with the place of `asset_id`'s entry in it. A value longer than a
// list of tags may be is refused before it is read, so that none becomes a document larger than one.
Result<TagsText> rewritten_in_writer_form(std::string_view text, std::string_view asset_id) {
  if (text.size() > kMaxTagsFileBytes) return fail(std::string(kTagsTooLargeText));
  json::JsonReader reader(text);
  // Room for what the text may hold, taken as it is written: no buffer is copied as it grows.
  std::string keys;
  std::string members;
  std::vector<Member> listed;
  keys.reserve(text.size());
  members.reserve(text.size());
  listed.reserve(text.size() / std::string_view(R"("":0,)").size());
  bool in_order = true;
  auto read = reader.read_map([&](std::string_view key) -> Status {
    const std::size_t value_begin = reader.bytes_read();
    if (auto skipped = reader.skip_value(); !skipped) return skipped;
    std::string_view value = text.substr(value_begin, reader.bytes_read() - value_begin);
    value.remove_prefix(value.find_first_not_of(" \t\r\n"));  // the white space before it
    in_order = in_order && (listed.empty() || std::string_view(keys).substr(listed.back().key_at) < key);
    const auto offset = [](std::size_t at) { return static_cast<std::uint32_t>(at); };
    Member member{.key_at = offset(keys.size()), .key_size = offset(key.size()), .text_at = offset(members.size())};
    keys.append(key);
    json::append_json_string(members, key);
    members.push_back(':');
    member.value_offset = offset(members.size() - member.text_at);
    if (auto written = append_compact_value(members, value); !written) return written;
    member.text_size = offset(members.size() - member.text_at);
    listed.push_back(member);
    return {};
  });
  if (!read) return fail(std::move(read.error()));
  if (auto finished = reader.finish(); !finished) return fail(std::move(finished.error()));
  const auto key_of = [&](const Member& member) {
    return std::string_view(keys).substr(member.key_at, member.key_size);
  };
  if (!in_order) std::ranges::sort(listed, {}, key_of);

  TagsText tags{.file = text, .rewritten = "{", .entry = {}};
  tags.rewritten.reserve(members.size() + listed.size() + 2);
  std::optional<EntryPlace> place;
  for (const Member& member : listed) {
    if (&member != listed.data()) tags.rewritten.push_back(',');
    const std::size_t begin = tags.rewritten.size();
    const std::string_view key = key_of(member);
    if (!place && key >= asset_id) {
      place = key == asset_id ? EntryPlace{begin, begin + member.value_offset, begin + member.text_size}
                              : EntryPlace{begin, begin, begin};
    }
    tags.rewritten.append(std::string_view(members).substr(member.text_at, member.text_size));
  }
  const std::size_t entries_end = tags.rewritten.size();
  tags.rewritten.push_back('}');
  tags.entry = place.value_or(EntryPlace{entries_end, entries_end, entries_end});
  return tags;
}


Result<TagsText> read_in_writer_form(std::string_view text, std::string_view asset_id) {
  if (const auto entry = entry_in_writer_form(text, asset_id)) {
    return TagsText{.file = text, .rewritten = {}, .entry = *entry};
  }
  return rewritten_in_writer_form(text, asset_id);
}

// The compact text with `entry` (a member `"id":value`, or nothing) in place of the one at `place`: a comma goes with
// a member taken out or put in.
std::string spliced(std::string_view text, const EntryPlace& place, std::string_view entry) {
  std::size_t cut_begin = place.begin;
  std::size_t cut_end = place.end;
  std::string_view before_entry;
  std::string_view after_entry;
  if (entry.empty() && place.found()) {
    if (text[cut_end] == ',') {
      ++cut_end;
    } else if (text[cut_begin - 1] == ',') {
      --cut_begin;
    }
  } else if (!entry.empty() && !place.found()) {
    if (text[cut_begin] != '}') {
      after_entry = ",";
    } else if (text[cut_begin - 1] != '{') {
      before_entry = ",";
    }
  }
  std::string out;
  out.reserve(text.size() - (cut_end - cut_begin) + entry.size() + 1);
  advise_huge_pages(out.data(), out.capacity());  // megabytes written once
  out.append(text.substr(0, cut_begin)).append(before_entry).append(entry).append(after_entry);
  out.append(text.substr(cut_end));
  return out;
}

// The texts of a list value, other elements passed over; none when the value is no list.
std::vector<std::string> listed_texts(std::string_view value) {
  std::vector<std::string> texts;
  const auto list = json::read_json_value(value);
  if (!list || !list->is_array()) return texts;
  for (const nlohmann::json& tag : *list) {
    if (tag.is_string()) texts.push_back(tag.get<std::string>());
  }
  return texts;
}

bool is_refused_control(char c) {
  return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Whether the text holds a control character other than a tab or a line end. Sixteen bytes a step, each step's
// bytes looked at one by one only when one of them is below 0x20: every tag edit reads a file of megabytes.
bool holds_control_character(std::string_view text) {
  const __m128i last_control = _mm_set1_epi8(0x1F);
  std::size_t at = 0;
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(chunk, last_control), last_control)) != 0 &&
        std::ranges::any_of(text.substr(at, 16), is_refused_control)) {
      return true;
    }
  }
  return std::ranges::any_of(text.substr(at), is_refused_control);
}

}  // namespace

Result<std::string> read_tags_text(const std::filesystem::path& root) {
  auto text = read_text_file(root / kTagsFileName, kMaxTagsFileBytes, FinalLink::kRefuse);
  if (!text) {
    if (text.error() == system_error_text(ENOENT)) return std::string(kNoTagsText);
    if (text.error() == system_error_text(ELOOP)) return fail(std::string(kTagsLinkText));
    if (text.error() == system_error_text(EFBIG)) return fail(std::string(kTagsTooLargeText));
    return text;
  }
  // Each would be answered as six bytes.
  if (holds_control_character(*text)) return fail(std::string(kTagsControlCharacterText));
  return text;
}

Result<std::string> with_asset_tags(std::string_view text, std::string_view asset_id, std::span<const std::string> given,
                                    bool merge) {
  auto tags = read_in_writer_form(text, asset_id);
  if (!tags) return fail(std::move(tags.error()));
  const EntryPlace& place = tags->entry;
  std::vector<std::string> list;
  if (merge && place.found()) {
    const std::string_view present = tags->text().substr(place.value_begin, place.end - place.value_begin);
    if (present.size() > kMaxTagsValueBytes) return fail(std::string(kTagsEntryTooLongText));
    list = listed_texts(present);
  }
  for (const std::string& tag : given) {
    const std::string_view cleaned = first_code_points(trim_unicode_space(tag), kTagLimit);
    if (cleaned.empty() || std::ranges::find(list, cleaned) != list.end()) continue;
    list.emplace_back(cleaned);
  }
  if (list.size() > kTagsPerAsset) list.resize(kTagsPerAsset);
  std::string entry;
  if (!list.empty()) {
    json::append_json_string(entry, asset_id);
    entry.push_back(':');
    json::JsonWriter writer;
    writer.begin_array();
    for (const std::string& tag : list) writer.string(tag);
    writer.end_array();
    entry.append(writer.text());
  }
  return spliced(tags->text(), place, entry);
}

Result<std::optional<std::string>> without_asset_tags(std::string_view text, std::string_view asset_id) {
  auto tags = read_in_writer_form(text, asset_id);
  if (!tags) return fail(std::move(tags.error()));
  if (!tags->entry.found()) return std::nullopt;
  return spliced(tags->text(), tags->entry, {});
}

}  // namespace zd::archive
