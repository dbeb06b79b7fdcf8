/*
 * Pins the names turned into "file", that "..." and leading dots stay, that each kind of slash
 * becomes '_', and that UTF-8 bytes pass through unchanged.
 */
#include "util/safe_file_name.h"

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(SafeFileName, KeepsOneNameInsideItsFolder) {
  const struct {
    const char* name;
    const char* safe;
  } cases[] = {
      {"photo.jpg", "photo.jpg"},     {"", "file"},   {".", "file"}, {"..", "file"},   {"...", "..."},
      {"a\\b.mov", "a_b.mov"},        {"a/b", "a_b"}, {"\\", "_"},   {"../x", ".._x"}, {".hidden", ".hidden"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace zd
