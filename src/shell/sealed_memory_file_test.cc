/*
 * Checks that pieces appended in turn come back as one byte sequence of the same length. It also
 * checks that the sealed file then refuses each kind of change: shrinking, writing, a writable
 * shared mapping and a new seal.
 */
#include "shell/sealed_memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace zd {
namespace {

TEST(SealedMemoryFile, HoldsTheBytesAndRefusesEveryChange) {
  const std::string text = "{\"text\":\"\u00fc\"}";
  SealedMemoryFile memory;
  // The split at 5 falls inside the key, so the read-back only matches if the two appends land in
  // order with nothing between them.
  memory.append(text.substr(0, 5));
  memory.append(text.substr(5));
  auto file = std::move(memory).seal();
  ASSERT_TRUE(file) << file.error();

  struct stat info{};
  ASSERT_EQ(::fstat(file->get(), &info), 0);
  ASSERT_EQ(static_cast<std::size_t>(info.st_size), text.size());
  std::string read_back(text.size(), '\0');
  EXPECT_EQ(::pread(file->get(), read_back.data(), read_back.size(), 0), static_cast<ssize_t>(text.size()));
  EXPECT_EQ(read_back, text);

  // Each of these fails only because of a seal: F_SEAL_SHRINK, F_SEAL_WRITE, F_SEAL_WRITE again
  // for the writable mapping, and F_SEAL_SEAL for the added seal.
  EXPECT_NE(::ftruncate(file->get(), 1), 0);
  EXPECT_NE(::pwrite(file->get(), "x", 1, 0), 1);
  EXPECT_EQ(::mmap(nullptr, text.size(), PROT_WRITE, MAP_SHARED, file->get(), 0), MAP_FAILED);
  EXPECT_NE(::fcntl(file->get(), F_ADD_SEALS, F_SEAL_FUTURE_WRITE), 0);
}

}  // namespace
}  // namespace zd
