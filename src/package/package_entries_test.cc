#include "package/package_entries.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "package/package_format.h"
#include "package/zip_directory.h"
#include "package/zip_writer.h"

// What a read builds, told by the bytes operator new hands out while it is counted: each block carries its size
// (0 when made uncounted) in front of it, so that the count is what the program asked for, whatever the allocator.
namespace {

constexpr std::size_t kSizeRoom = alignof(std::max_align_t);
std::atomic<bool> counting{false};
std::atomic<std::size_t> held{0};
std::atomic<std::size_t> most_held{0};

}  // namespace

void* operator new(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kSizeRoom));
  if (block == nullptr) throw std::bad_alloc();
  const std::size_t counted = counting ? size : 0;
  std::memcpy(block, &counted, sizeof counted);
  const std::size_t now = held += counted;
  std::size_t most = most_held;
  while (now > most && !most_held.compare_exchange_weak(most, now)) {
  }
  return block + kSizeRoom;
}
void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kSizeRoom;
  std::size_t counted = 0;
  std::memcpy(&counted, block, sizeof counted);
  held -= counted;
  std::free(block);
}
void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace zd {
namespace {

// The most bytes held at once by blocks made while `run` ran.
std::size_t most_held_while(const std::function<void()>& run) {
  most_held = held.load();
  const std::size_t before = held;
  counting = true;
  run();
  counting = false;
  return most_held - before;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<ZipEntry> zip_entries;
  for (const auto& [name, data] : entries) zip_entries.push_back({name, bytes_of(data)});
  return write_stored_zip(zip_entries).value();
}

// A zip whose entries are deflated, written by libzip.
std::vector<std::uint8_t> deflated_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(target);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  }
  EXPECT_EQ(zip_close(archive), 0);
  zip_source_open(target);
  zip_source_seek(target, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target);
  zip_source_seek(target, 0, SEEK_SET);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  zip_source_read(target, bytes.data(), bytes.size());
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return bytes;
}

// Hex digits of a simple generator: text that deflates about as well as a record's.
std::string record_like_text(std::size_t size) {
  std::string text;
  std::uint32_t state = 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "0123456789abcdef"[(state >> 16) & 15];
  }
  return text;
}

TEST(PackageEntries, ReadsStoredAndDeflatedEntries) {
  const std::string manifest = R"({"id":"a","version":1})";
  const std::string big = record_like_text(100000);
  for (const auto& zip : {stored_zip({{"manifest.json", manifest}, {"receipt.json", "\"" + big + "\""}}),
                          deflated_zip({{"manifest.json", manifest}, {"receipt.json", "\"" + big + "\""}})}) {
    const auto data = read_package_entry(zip, "manifest.json");
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(std::string(data->begin(), data->end()), manifest);
    EXPECT_EQ(read_package_json(zip, "manifest.json")->at("id"), "a");
    EXPECT_EQ(read_package_json(zip, "receipt.json")->get<std::string>(), big);
  }
}

TEST(PackageEntries, ReportsMissingAndInvalidEntries) {
  const auto zip = stored_zip({{"manifest.json", "{"}, {"certificate.json", "[]"}, {"Receipt.json", "{}"}});
  EXPECT_EQ(read_package_json(zip, "receipt.json").error(), "This package is missing receipt.json.");
  EXPECT_EQ(read_package_json(zip, "manifest.json").error(), "This package has no valid manifest.json.");
  EXPECT_TRUE(read_package_json(zip, "certificate.json")->is_array());

  const std::string not_zip = "QVN1 this is an envelope, not a zip";
  EXPECT_EQ(read_package_entry(bytes_of(not_zip), "manifest.json").error(), "This package is missing manifest.json.");
  EXPECT_EQ(read_package_entry({}, "manifest.json").error(), "This package is missing manifest.json.");

  const auto invalid_utf8 = stored_zip({{"manifest.json", "\"\xff\""}});
  EXPECT_EQ(read_package_json(invalid_utf8, "manifest.json").error(), "This package has no valid manifest.json.");
}

// What nlohmann alone would read: the part before a NUL byte, the value after a byte order mark.
TEST(PackageEntries, RefusesANulByteAndAByteOrderMark) {
  using namespace std::string_literals;
  const std::string record = R"({"id":"a","version":1})";
  for (const std::string& entry : {record + "\0"s, record + "\0junk"s, "\0"s + record,
                                   "{\"id\":\"a\0\",\"version\":1}"s, "\xEF\xBB\xBF"s + record}) {
    EXPECT_EQ(read_package_json(stored_zip({{"manifest.json", entry}}), "manifest.json").error(),
              "This package has no valid manifest.json.")
        << ::testing::PrintToString(entry);
  }
}

// A changed data byte no longer matches the entry's CRC-32.
TEST(PackageEntries, RefusesDataThatFailsItsCrc) {
  for (auto zip : {stored_zip({{"manifest.json", R"({"id":"abc"})"}}),
                   deflated_zip({{"manifest.json", '"' + record_like_text(5000) + '"'}})}) {
    const std::size_t data_offset = zip::kLocalHeaderBytes + std::string("manifest.json").size();
    zip[data_offset + 3] ^= 0x20;
    EXPECT_EQ(read_package_entry(zip, "manifest.json").error(), "This package is missing manifest.json.");
  }
}

// A zip's tail must hold its one end record, declaring what its directory holds: libzip reads the directory of every
// end record in the last 64 KiB as far as it goes and checks each whole one against the local headers, which took
// seconds for a package of a few hundred entries, each time it was opened, whether the end records declared the same
// directory or not. An end record libzip passes over (another disk) or whose directory is not there costs nothing.
TEST(PackageEntries, AZipOfOtherThanOneEndRecordIsNoPackage) {
  const auto zip = stored_zip({{"manifest.json", "{}"}, {"receipt.json", "{}"}});
  const std::vector<std::uint8_t> end_record(zip.end() - zip::kEndOfCentralDirectoryBytes, zip.end());
  const auto changed = [&](auto change) {
    auto bytes = zip;
    change(bytes);
    return bytes;
  };
  // The zip followed by `copies` more end records, each changed by `change`.
  const auto followed = [&](std::size_t copies, auto change) {
    return changed([&](auto& bytes) {
      for (std::size_t i = 0; i < copies; ++i) {
        std::vector<std::uint8_t> copy = end_record;
        change(copy, i);
        bytes.insert(bytes.end(), copy.begin(), copy.end());
      }
    });
  };
  const auto as_it_is = [](auto&, std::size_t) {};
  const auto set_field = [](std::vector<std::uint8_t>& record, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const std::uint32_t entries = end_record[10];
  const std::uint32_t directory_bytes = end_record[12] | end_record[13] << 8;
  // Two more end records of no directory, declaring `more` entries past the bound of all end records together.
  const auto nowhere = [&](std::uint32_t more) {
    constexpr auto kFirst = static_cast<std::uint32_t>(kMaxPackageZipEntries - 1);
    const auto all = static_cast<std::uint32_t>(kMaxEndRecordsRead * kMaxPackageZipEntries);
    const std::uint32_t second = all - entries - kFirst + more;
    return followed(2, [&](auto& record, std::size_t i) {
      set_field(record, 8, i == 0 ? kFirst : second, 2);
      set_field(record, 10, i == 0 ? kFirst : second, 2);
      set_field(record, 12, 0, 4);
      set_field(record, 16, 0, 4);
    });
  };
  const struct {
    const char* zip;
    std::vector<std::uint8_t> bytes;
    bool read;
  } cases[] = {
      {"as written", zip, true},
      // At the bound and one past it.
      {"its end record twice", followed(1, as_it_is), true},
      {"its end record three times", followed(2, as_it_is), false},
      {"its end record over the last 64 KiB", followed(65536 / zip::kEndOfCentralDirectoryBytes, as_it_is), false},
      // End records that differ from what the directory holds, which libzip reads to its end.
      {"one more declaring one more entry",
       followed(1, [&](auto& record, std::size_t) {
         set_field(record, 8, entries + 1, 2);
         set_field(record, 10, entries + 1, 2);
       }),
       false},
      {"one more declaring a byte more",
       followed(1, [&](auto& record, std::size_t) { set_field(record, 12, directory_bytes + 1, 4); }), false},
      // libzip reads on through a directory longer than a 16-bit count that wrapped declares.
      {"a count of 0", changed([](auto& bytes) { std::fill_n(bytes.end() - 14, 4, 0); }), false},
      // Bytes that hold no directory are no end record.
      {"a comment holding an end record of another directory",
       changed([&](auto& bytes) {
         bytes.end()[-2] = static_cast<std::uint8_t>(end_record.size());
         bytes.insert(bytes.end(), end_record.begin(), end_record.end());
         bytes.end()[-6] = 1;  // its directory's offset
       }),
       true},
      {"a comment that copies its end record",
       changed([&](auto& bytes) {
         bytes.end()[-2] = static_cast<std::uint8_t>(end_record.size());
         bytes.insert(bytes.end(), end_record.begin(), end_record.end());
       }),
       true},
      // libzip makes room for the entries of each: together they declare at most twice as many as a package holds.
      {"end records of no directory declaring all the entries allowed", nowhere(0), true},
      {"one more entry declared", nowhere(1), false},
      // libzip passes over an end record of a zip on several disks, and reads no zip of only such.
      {"a copy on another disk", followed(1, [&](auto& record, std::size_t) { set_field(record, 4, 1, 2); }), true},
      {"a copy whose directory is on another disk",
       followed(3, [&](auto& record, std::size_t i) { set_field(record, 6, static_cast<std::uint32_t>(i + 1), 2); }),
       true},
      {"its one end record on another disk", changed([](auto& bytes) { bytes.end()[-18] = 1; }), false},
  };
  for (const auto& c : cases) {
    const auto read = read_package_entry(c.bytes, "receipt.json");
    EXPECT_EQ(read ? "" : read.error(), c.read ? "" : "This package is missing receipt.json.") << c.zip;
  }
}

// "[{},{},...]" of `values` values.
std::string empty_objects(std::size_t values) {
  std::string text = "[{}";
  for (std::size_t i = 2; i < values; ++i) text += ",{}";
  return text + "]";
}

// An entry is read no further than a record may be: beyond the bound, far past the zip it comes in (a small zip
// that would inflate to megabytes), or holding more values than a record does. Each was once built whole, three at
// once, 1.5 GB for a package of a few kilobytes; and once said to be missing.
TEST(PackageEntries, AnEntryIsReadNoFurtherThanARecordMayBe) {
  const std::string too_large = "This package's certificate.json is too large.";
  const std::string not_valid = "This package has no valid certificate.json.";
  const struct {
    const char* entry;
    std::vector<std::uint8_t> zip;
    std::string answer;  // empty: read
    bool far_past_the_count = false;
  } cases[] = {
      {"stored at the bound", stored_zip({{"certificate.json", std::string(kMaxPackageEntryBytes - 2, ' ') + "{}"}}),
       ""},
      {"stored beyond the bound", stored_zip({{"certificate.json", std::string(kMaxPackageEntryBytes + 1, ' ')}}),
       too_large},
      {"deflated as a record deflates", deflated_zip({{"certificate.json", '"' + record_like_text(1 << 20) + '"'}}),
       ""},
      {"deflated to far less than it holds", deflated_zip({{"certificate.json", empty_objects(1000)}}), too_large},
      {"deflated beyond the bound", deflated_zip({{"certificate.json", std::string(kMaxPackageEntryBytes + 1, ' ')}}),
       too_large},
      {"as many values as a record may hold", stored_zip({{"certificate.json", empty_objects(kMaxPackageJsonValues)}}),
       ""},
      {"more values", stored_zip({{"certificate.json", empty_objects(kMaxPackageJsonValues + 1)}}), not_valid},
      {"600,000 values", stored_zip({{"certificate.json", empty_objects(600'000)}}), not_valid, true},
  };
  for (const auto& c : cases) {
    Result<nlohmann::json> read = fail(std::string());
    const std::size_t most = most_held_while([&] { read = read_package_json(c.zip, "certificate.json"); });
    EXPECT_EQ(read ? "" : read.error(), c.answer) << c.entry;
    // Past the count nothing more is built: reading far more values holds no more than a few times their text (its
    // copy and the readers' own). 600,000 values built whole take over thirty times theirs.
    if (c.far_past_the_count) {
      EXPECT_LT(most, 4 * c.zip.size()) << c.entry;
    }
  }
  // The strict reader words what is not JSON; a record of too many values is no valid record.
  const std::string many = empty_objects(kMaxPackageJsonValues + 1);
  EXPECT_EQ(parse_package_entry(bytes_of(many), "manifest.json").error(), "This package has no valid manifest.json.");
  EXPECT_EQ(parse_package_entry(bytes_of("[1,]"), "manifest.json").error(), "expected value at line 1 column 4");
}

// A value nested beyond the bound is refused: writing it again would recurse once per level.
TEST(PackageEntries, RefusesValuesNestedBeyondTheDepthBound) {
  const auto arrays = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(read_package_json(stored_zip({{"manifest.json", arrays(kMaxPackageJsonDepth)}}), "manifest.json"));

  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(100000, '}');
  for (const std::string& json : {arrays(kMaxPackageJsonDepth + 1), objects}) {
    EXPECT_EQ(read_package_json(stored_zip({{"manifest.json", json}}), "manifest.json").error(),
              "This package has no valid manifest.json.");
  }
}

}  // namespace
}  // namespace zd
