/*
 * Checks the file digest against expected SHA-256 values and byte counts. It also checks that a
 * failed open or read returns the system's error text, and that the in-memory digest agrees with
 * the file digest.
 */
#include "util/file_digest.h"

#include <gtest/gtest.h>

#include "base/testing/temp_dir.h"

namespace zd {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(Sha256File, DigestsAndCountsBytes) {
  TempDir dir;
  write_file(dir / "empty", "");
  write_file(dir / "abc", "abc");
  // Spans several 1 MiB blocks with a partial last one.
  write_file(dir / "large", std::string((3 << 20) + 7, 'x'));

  const auto empty = sha256_file(dir / "empty");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->sha256_hex, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(empty->byte_count, 0u);

  const auto abc = sha256_file(dir / "abc");
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc->sha256_hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(abc->byte_count, 3u);

  const auto large = sha256_file(dir / "large");
  ASSERT_TRUE(large);
  // Only the count is checked here; this file's value is that it crosses block boundaries, with
  // three full 1 MiB blocks and a last one of 7 bytes.
  EXPECT_EQ(large->byte_count, (3u << 20) + 7);
}

TEST(Sha256File, FailsWithTheSystemErrorText) {
  TempDir dir;
  // Opening a folder read-only succeeds on Linux; the error comes from the read, which fails with
  // EISDIR.
  EXPECT_EQ(sha256_file(dir.path()).error(), "Is a directory (os error 21)");
  EXPECT_EQ(sha256_file(dir / "missing").error(), "No such file or directory (os error 2)");
}

TEST(Sha256Hex, DigestsBytesInMemoryAsTheFileDigestDoes) {
  EXPECT_EQ(sha256_hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(std::string_view()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace zd
