/*
 * Checks which transfer texts parse_manifest accepts, and that every refused one answers the same
 * text. transfer wraps a version literal and a files list in an otherwise valid transfer, so each
 * case changes one part.
 */
#include <gtest/gtest.h>

#include "phone_import/manifest.h"

namespace zd {
namespace {

constexpr std::string_view kFile = R"({"name":"a.qvrproof","fingerprint":"ab"})";

std::string transfer(std::string_view version, std::string_view files = kFile) {
  return R"({"version":)" + std::string(version) + R"(,"key":"k","files":[)" + std::string(files) + "]}";
}

// Keys come in any order, and unknown keys are skipped at both levels even when they hold nested
// values. A null or missing size is empty, the largest 64-bit size survives, and unchecked values
// such as the name "c" or an empty fingerprint pass.
TEST(ManifestReader, ReadsTheTransferFileWithItsOptionalSizes) {
  const auto manifest = parse_manifest(
      R"( {"extra":[1,{"x":null}],"files":[{"name":"a.qvrproof","fingerprint":"F1","size":null,"note":"x"},)"
      R"({"size":18446744073709551615,"name":"b.qvrproof","fingerprint":"f2"},{"name":"c","fingerprint":""}],)"
      R"("key":" spaced key ","version":0} )"
      "\n");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, 0u);
  EXPECT_EQ(manifest->key, " spaced key ");
  EXPECT_EQ(manifest->files, (std::vector<ManifestFile>{{"a.qvrproof", std::nullopt, "F1"},
                                                        {"b.qvrproof", 18446744073709551615u, "f2"},
                                                        {"c", std::nullopt, ""}}));
  // The largest 32-bit version passes, while 4294967296 further down is refused.
  EXPECT_EQ(parse_manifest(transfer("4294967295"))->version, 4294967295u);
}

TEST(ManifestReader, AnythingButTheTransferShapeIsNoTransfer) {
  // Covers wrong kinds of number, an out-of-range version, missing and doubled keys, arrays in
  // place of objects, trailing text, bytes before the object, a cut-off text and empty input.
  const std::string refused[] = {
      transfer("1.0"),
      transfer("-1"),
      transfer("\"1\""),
      transfer("4294967296"),
      transfer("null"),
      transfer("1", R"({"name":"a.qvrproof","fingerprint":"ab","size":"3"})"),
      transfer("1", R"({"name":"a.qvrproof","fingerprint":"ab","size":-1})"),
      transfer("1", R"({"name":"a.qvrproof","fingerprint":"ab","size":1.5})"),
      transfer("1", R"({"name":"a.qvrproof"})"),
      transfer("1", R"({"fingerprint":"ab"})"),
      transfer("1", R"({"name":"a.qvrproof","fingerprint":"ab","name":"b.qvrproof"})"),
      transfer("1", R"(["a.qvrproof",null,"ab"])"),
      transfer("1", R"({"name":7,"fingerprint":"ab"})"),
      transfer("1") + "x",
      transfer("1") + "{}",
      R"({"version":1,"key":"k","key":"k","files":[)" + std::string(kFile) + "]}",
      R"({"version":1,"files":[)" + std::string(kFile) + "]}",
      R"({"version":1,"key":"k","files":{}})",
      R"({"version":1,"key":5,"files":[]})",
      R"([1,"k",[]])",
      "\xEF\xBB\xBF" + transfer("1"),
      transfer("1").substr(0, 30),
      "",
      "[]",
  };
  for (const std::string& text : refused) {
    EXPECT_EQ(parse_manifest(text).error(), kNotATransferText) << text;
  }
}

}  // namespace
}  // namespace zd
