#include "package/package_entries.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <string>

#include "package/package_format.h"
#include "package/zip_writer.h"

namespace zd {
namespace {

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

TEST(PackageEntries, ReadsStoredAndDeflatedEntries) {
  const std::string manifest = R"({"id":"a","version":1})";
  const std::string big(100000, 'x');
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
                   deflated_zip({{"manifest.json", std::string(5000, 'a') + "b"}})}) {
    const std::size_t data_offset = zip::kLocalHeaderBytes + std::string("manifest.json").size();
    zip[data_offset + 3] ^= 0x20;
    EXPECT_EQ(read_package_entry(zip, "manifest.json").error(), "This package is missing manifest.json.");
  }
}

// A small zip that would inflate beyond the bound is refused before it is read whole.
TEST(PackageEntries, RefusesAnEntryBeyondTheSizeBound) {
  const auto zip = deflated_zip({{"certificate.json", std::string(kMaxPackageEntryBytes + 1, ' ')}});
  EXPECT_LT(zip.size(), 100000u);
  EXPECT_EQ(read_package_json(zip, "certificate.json").error(), "This package is missing certificate.json.");

  const auto at_bound = deflated_zip({{"certificate.json", std::string(kMaxPackageEntryBytes - 2, ' ') + "{}"}});
  EXPECT_TRUE(read_package_json(at_bound, "certificate.json"));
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
