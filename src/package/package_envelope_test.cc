/*
 * Tests sealing, opening and key writing against real files in temporary folders. Most cases write
 * a key, place a sealed envelope as "package.qvn", and expect open_package to return the zip or an
 * exact error text, which shows which step refused the package.
 */
#include "package/package_envelope.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "base/testing/file_size_limit.h"
#include "base/testing/temp_dir.h"
#include "package/package_format.h"
#include "package/package_key.h"

namespace zd {
namespace {

using testing::TempDir;

// Only the first bytes look like a zip header; the envelope treats the content as opaque bytes.
const std::vector<std::uint8_t> kZip = {'P', 'K', 3, 4, 'i', 'n', 'n', 'e', 'r'};

std::vector<std::uint8_t> key_of(std::size_t length) { return std::vector<std::uint8_t>(length, 0x42); }

// Stores the given key but always seals with a 32-byte key, so a test can pair a valid envelope
// with a key file of another length.
void write_package(const TempDir& dir, const std::vector<std::uint8_t>& key) {
  ASSERT_TRUE(write_package_key(dir.path(), key));
  const auto envelope = seal_envelope(key_of(32), kZip);
  ASSERT_TRUE(envelope);
  testing::write_file(dir / "package.qvn", std::string(envelope->begin(), envelope->end()));
}

TEST(PackageEnvelope, SealsWithAFreshNonceAndOpensToTheZip) {
  const auto first = seal_envelope(key_of(32), kZip);
  const auto second = seal_envelope(key_of(32), kZip);
  ASSERT_TRUE(first && second);
  // 16 header bytes plus 16 for the GCM tag: the 9 zip bytes give an envelope of 41.
  EXPECT_EQ(first->size(), kZip.size() + 32);
  EXPECT_EQ(std::string(first->begin(), first->begin() + 4), "QVN1");
  // Same key and plaintext differ only because each seal draws its own nonce.
  EXPECT_NE(*first, *second);

  for (const auto& envelope : {*first, *second}) {
    TempDir dir;
    ASSERT_TRUE(write_package_key(dir.path(), key_of(32)));
    testing::write_file(dir / "package.qvn", std::string(envelope.begin(), envelope.end()));
    EXPECT_EQ(open_package(dir.path()), kZip);
  }
}

TEST(PackageEnvelope, RefusesKeysOfAnotherLength) {
  for (const std::size_t length : {31u, 33u}) {
    EXPECT_EQ(seal_envelope(key_of(length), kZip).error(), "The package could not be sealed.");
    TempDir dir;
    write_package(dir, key_of(length));
    // The envelope itself is valid; only the key file's length makes opening fail.
    EXPECT_EQ(open_package(dir.path()).error(), "The package envelope could not be opened.");
  }
}

TEST(PackageEnvelope, ReportsWhatIsMissingOrDamaged) {
  TempDir empty;
  EXPECT_EQ(open_package(empty.path()).error(), "The package key is not in this Archive.");
  EXPECT_EQ(read_package_key(empty.path()).error(), "The package key is not in this Archive.");

  TempDir key_only;
  ASSERT_TRUE(write_package_key(key_only.path(), key_of(32)));
  // A missing envelope passes through the reader's system text instead of the fixed message.
  EXPECT_EQ(open_package(key_only.path()).error(), "No such file or directory (os error 2)");

  const auto good = seal_envelope(key_of(32), kZip).value();
  const std::string sealed(good.begin(), good.end());
  // The truncations cover less than the 16-byte header, the header alone, and one byte short of
  // header plus tag; byte 20 lies inside the sealed data, so flipping it fails authentication.
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"empty", ""},
      {"15 bytes", sealed.substr(0, 15)},
      {"16 bytes", sealed.substr(0, 16)},
      {"31 bytes", sealed.substr(0, 31)},
      {"other magic", "QVK1" + sealed.substr(4)},
      {"changed byte", sealed.substr(0, 20) + char(sealed[20] ^ 1) + sealed.substr(21)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    ASSERT_TRUE(write_package_key(dir.path(), key_of(32)));
    testing::write_file(dir / "package.qvn", c.content);
    EXPECT_EQ(open_package(dir.path()).error(), "The package envelope could not be opened.") << c.what;
  }
}

// Something in a file's place that is no regular file, or is longer than the file can be, is refused before it is
// read: nothing blocks on a FIFO or fills memory from a device.
TEST(PackageEnvelope, ReadsOnlyRegularFilesWithinTheirBound) {
  const auto fifo = [](const std::filesystem::path& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  const auto zero = [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); };
  const auto folder = [](const std::filesystem::path& path) { std::filesystem::create_directory(path); };
  const auto longer = [](std::size_t bytes) {
    return [bytes](const std::filesystem::path& path) {
      testing::write_file(path, "");
      std::filesystem::resize_file(path, bytes);
    };
  };
  // Points at the renamed original, so even a link to the genuine file is refused, since the final
  // path component is a link.
  const auto link_to_real = [](const std::filesystem::path& path) {
    std::filesystem::create_symlink(path.string() + ".real", path);
  };
  const struct {
    const char* file;
    std::function<void(const std::filesystem::path&)> replace;
    std::string error;
  } cases[] = {
      {"package.key", fifo, "The package key is not in this Archive."},
      {"package.key", zero, "The package key is not in this Archive."},
      {"package.key", folder, "The package key is not in this Archive."},
      {"package.key", longer(kMaxPackageKeyFileBytes + 1), "The package key is not in this Archive."},
      {"package.key", link_to_real, "The package key is not in this Archive."},
      {"package.qvn", fifo, "Invalid argument (os error 22)"},
      {"package.qvn", zero, "Too many levels of symbolic links (os error 40)"},
      {"package.qvn", folder, "Is a directory (os error 21)"},
      {"package.qvn", longer(kMaxEnvelopeBytes + 1), "File too large (os error 27)"},
      {"package.qvn", link_to_real, "Too many levels of symbolic links (os error 40)"},
  };
  // Every package.key replacement gives the same text because read_package_key replaces any read
  // failure, while envelope replacements keep the system's text; the key is read first, so the
  // envelope cases run with a good key.
  for (const auto& c : cases) {
    TempDir dir;
    write_package(dir, key_of(32));
    const std::filesystem::path path = dir / c.file;
    // Moving the real file aside frees its name and leaves content for link_to_real to point at.
    std::filesystem::rename(path, path.string() + ".real");
    c.replace(path);
    EXPECT_EQ(open_package(dir.path()).error(), c.error) << c.file;
  }
}

// The key file is private from its first byte on, whatever the umask.
TEST(PackageKey, IsWrittenWithMode0600AndReplacedWhole) {
  TempDir dir;
  // A umask of 0 masks nothing, so any looser mode the writer asked for would show; it is restored
  // before the ASSERT below can leave the test early.
  const mode_t saved = umask(0);
  const auto written = write_package_key(dir.path(), key_of(32));
  umask(saved);
  ASSERT_TRUE(written);
  struct stat info {};
  ASSERT_EQ(stat((dir / "package.key").c_str(), &info), 0);
  // 07777 keeps permission and special bits and drops the file type.
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  // A 5-byte key shows the file is replaced whole and that reading accepts any length.
  ASSERT_TRUE(write_package_key(dir.path(), std::vector<std::uint8_t>(5, 1)));
  EXPECT_EQ(read_package_key(dir.path()), std::vector<std::uint8_t>(5, 1));
  EXPECT_EQ(testing::list_folder(dir.path()), std::vector<std::string>{"package.key"});
}

// A failed rewrite keeps the old key and leaves no temporary file.
TEST(PackageKey, AFailedWriteKeepsTheOldKey) {
  TempDir dir;
  ASSERT_TRUE(write_package_key(dir.path(), key_of(32)));
  const auto written = [&] {
    // The limit lives only inside this lambda, so the reads below run without it; 16 bytes is
    // below the 32-byte key being written.
    const testing::FileSizeLimit limit(16);
    return write_package_key(dir.path(), std::vector<std::uint8_t>(32, 7));
  }();

  EXPECT_EQ(written.error(), "File too large (os error 27)");
  EXPECT_EQ(read_package_key(dir.path()), key_of(32));
  // Only the key file remains, so the failed write left no staging file behind.
  EXPECT_EQ(testing::list_folder(dir.path()), std::vector<std::string>{"package.key"});
}

}  // namespace
}  // namespace zd
