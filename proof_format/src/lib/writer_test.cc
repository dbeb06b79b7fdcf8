/*
 * Exercises write_proof from outside. Each test writes a source into a TempDir, calls write_proof,
 * checks the Written record, reads the proof file back through the fixture helpers or
 * check_proof_file, and lists the folder to see what was left. Refused inputs and failed writes
 * must leave the folder as it was, with any old destination intact. ChangingSource feeds the two
 * passes over one path through named pipes, so a test controls what each pass sees and when.
 */
#include "proof_format/src/lib/writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <regex>
#include <thread>

#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/proof_file.h"
#include "proof_format/src/testing/proof_fixture.h"

namespace proof_format {
namespace {

using testing::fast_options;
using testing::kFixtureKey;
using testing::list_folder;
using testing::read_file;
using testing::read_fixture;
using testing::ReadMode;
using testing::TempDir;
using testing::write_file;

// write_proof must return this text whenever the two passes over the source disagree, whether the
// read-back hook or the writer's own digest notices.
constexpr std::string_view kChangedText = "The original changed while the proof package was written.";

// A source that serves one content to the writer's first pass and another to its second, as a file that
// changes between the passes would: a link to one named pipe, pointed at a second pipe before the first pass
// can reach the end of the first. `on_second_open` runs once the second pass has opened its pipe.
class ChangingSource {
 public:
  // Construction starts the feeder at once, and the pipes hold it until write_proof opens them. So
  // the object must be built before write_proof runs and must outlive it.
  ChangingSource(const std::filesystem::path& folder, std::string first, std::string second,
                 std::function<void()> on_second_open = {})
      : folder_(folder) {
    std::filesystem::create_directories(folder_);
    // Both pipes exist from the start, so the second is already there when the link is turned to
    // it.
    if (::mkfifo((folder_ / "first").c_str(), 0600) != 0 || ::mkfifo((folder_ / "second").c_str(), 0600) != 0) {
      throw std::runtime_error("mkfifo failed");
    }
    // The target is relative, so the link "source" resolves to the pipe in the same folder.
    std::filesystem::create_symlink("first", path());
    feeder_ = std::thread(
        [this, first = std::move(first), second = std::move(second), on_second_open = std::move(on_second_open)] {
          // The writer may stop reading early; a write to the abandoned pipe must then fail, not kill the test.
          sigset_t pipe_signal;
          sigemptyset(&pipe_signal);
          sigaddset(&pipe_signal, SIGPIPE);
          pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
          {
            // The first pipe's write end lives only in this block and closes after the link is
            // swapped. The first pass cannot see end of file, and so cannot finish and reopen the
            // path, until "source" already names the second pipe.
            const zd::FileDescriptor end = open_writer_end(folder_ / "first");
            feed(end, first);
            // The new link is made under another name and renamed over "source", so the path
            // always leads to one pipe or the other and never goes missing.
            std::filesystem::create_symlink("second", folder_ / "next");
            std::filesystem::rename(folder_ / "next", path());
          }
          // Polls until the second pass opens the path that now leads here.
          const zd::FileDescriptor end = open_writer_end(folder_ / "second");
          if (on_second_open) on_second_open();
          feed(end, second);
        });
  }
  // Waits for the feeder, which returns once both pipes were opened and fed, or once an open gave
  // up after its ten seconds.
  ~ChangingSource() { feeder_.join(); }

  std::filesystem::path path() const { return folder_ / "source"; }

 private:
  // Opens a pipe for writing once a reader has opened it, waiting up to ten seconds for one.
  static zd::FileDescriptor open_writer_end(const std::filesystem::path& fifo) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // Without O_NONBLOCK, opening a pipe for writing would block until a reader came. With it,
      // the open fails at once while there is none, so the loop can stop at the deadline.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return zd::FileDescriptor(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // After ten seconds with no reader this is an empty descriptor; feed's result is discarded
    // either way.
    return zd::FileDescriptor();
  }

  // Writes all of content; a failure, such as the reader having gone, is ignored.
  static void feed(const zd::FileDescriptor& end, const std::string& content) {
    (void)zd::write_all(end.get(), {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  }

  std::filesystem::path folder_;
  std::thread feeder_;
};

// Zero bytes still make one chunk, and small holds because 0 is below 25 MiB.
TEST(WriteProof, EmptySourceGivesOneChunk) {
  TempDir dir;
  write_file(dir / "empty", "");
  const auto written = write_proof(dir / "empty", dir / "out.qvrproof", fast_options());
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->media_len, 0u);
  EXPECT_EQ(written->media_sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_TRUE(written->small);
  EXPECT_EQ(written->file_len, std::filesystem::file_size(dir / "out.qvrproof"));

  const auto read = read_fixture(dir / "out.qvrproof", kFixtureKey, ReadMode::Buffered);
  ASSERT_TRUE(read.result);
  EXPECT_EQ(read.result->meta["chunking"]["chunks"], 1);
  EXPECT_EQ(read.result->media_len, 0u);
}

// A 43-byte text in 10-byte chunks, a description that needs escaping and a proof member must all
// read back unchanged.
TEST(WriteProof, RoundTripsMediaAndRecordsWhatItWrote) {
  TempDir dir;
  const std::string media = "The quick brown fox jumps over the lazy dog";
  write_file(dir / "fox.txt", media);
  WriteOptions options("text/plain", "Fox", "fox.txt");
  options.description = "a \"quoted\" line\n";
  options.plain_chunk_bytes = 10;
  options.proof = nlohmann::json{{"note", "kept as given"}};
  const auto written = write_proof(dir / "fox.txt", dir / "fox.qvrproof", options);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->media_sha256, "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592");
  EXPECT_EQ(written->media_len, media.size());
  EXPECT_EQ(written->file_len, std::filesystem::file_size(dir / "fox.qvrproof"));

  // Generated secrets: a 22-character base64url key and a 16-byte salt.
  EXPECT_TRUE(std::regex_match(written->unlock_key, std::regex("[A-Za-z0-9_-]{22}")));
  // UnbufferedWithSink gives the decrypted media in read.sink, which is compared with the source.
  const auto read = read_fixture(dir / "fox.qvrproof", written->unlock_key, ReadMode::UnbufferedWithSink);
  ASSERT_TRUE(read.result);
  EXPECT_EQ(read.sink, media);
  const nlohmann::json& meta = read.result->meta;
  EXPECT_EQ(
      meta["chunking"],
      (nlohmann::json{{"aad", "qvrproof-v2-aad"}, {"chunks", 6}, {"nonce", "counter-v1"}, {"plain_chunk_bytes", 10}}));
  EXPECT_EQ(meta["cipher"], "aes-256-gcm");
  EXPECT_EQ(meta["kdf"]["alg"], "pbkdf2-hmac-sha256");
  EXPECT_EQ(meta["kdf"]["iterations"], 210000);
  // 16 salt bytes in padded base64 take 24 characters.
  EXPECT_EQ(meta["kdf"]["salt_b64"].get<std::string>().size(), 24u);
  EXPECT_EQ(meta["media"],
            (nlohmann::json{{"len", media.size()}, {"mime", "text/plain"}, {"sha256", written->media_sha256}}));
  EXPECT_EQ(meta["proof"], options.proof);
  EXPECT_EQ(meta["v"], 2);
  // Title, description and download name go into the inner meta, not the outer one.
  EXPECT_EQ(read.result->inner,
            (nlohmann::json{{"description", "a \"quoted\" line\n"}, {"download_name", "fox.txt"}, {"title", "Fox"}}));
}

// The key is used as given, even empty, padded or non-ASCII, and one extra character must fail to
// open the file. Each pass replaces the same destination.
TEST(WriteProof, AnyUnlockKeyTextOpensItsFile) {
  TempDir dir;
  write_file(dir / "m", "media");
  for (const std::string key : {"", " padded ", "ключ", "k"}) {
    auto options = fast_options();
    options.unlock_key = key;
    const auto written = write_proof(dir / "m", dir / "p.qvrproof", options);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->unlock_key, key);
    EXPECT_TRUE(check_proof_file(dir / "p.qvrproof", key)) << key;
    EXPECT_FALSE(check_proof_file(dir / "p.qvrproof", key + "x")) << key;
  }
}

TEST(WriteProof, SmallMeansBelow25MiB) {
  TempDir dir;
  // 26,214,400 is 25 × 1,048,576, so one byte less is small and exactly 25 MiB is not.
  for (const auto& [size, small] : {std::pair{26'214'399, true}, std::pair{26'214'400, false}}) {
    const auto source = dir / "sparse";
    write_file(source, "");
    // Grows the empty file to size with zero bytes.
    std::filesystem::resize_file(source, size);
    const auto written = write_proof(source, dir / "out.qvrproof", fast_options());
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(written->small, small) << size;
  }
}

TEST(WriteProof, ChunkSizeBounds) {
  TempDir dir;
  write_file(dir / "m", "abc");
  // fast_options(1) gives 1-byte chunks; three bytes then make four chunks in the meta.
  const auto one_byte_chunks = write_proof(dir / "m", dir / "out.qvrproof", fast_options(1));
  ASSERT_TRUE(one_byte_chunks);
  EXPECT_EQ(read_fixture(dir / "out.qvrproof", kFixtureKey, ReadMode::Buffered).result->meta["chunking"]["chunks"], 4);

  // 0 and 1,048,577 lie just outside 1 to 1,048,576. Both are refused before anything is written,
  // as the listing after the loop shows.
  for (std::uint64_t refused : {std::uint64_t{0}, std::uint64_t{1'048'577}}) {
    EXPECT_EQ(write_proof(dir / "m", dir / "refused.qvrproof", fast_options(refused)),
              std::unexpected(std::string("Unsupported plain chunk size.")));
  }
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"m", "out.qvrproof"}));
}

TEST(WriteProof, RefusesInnerMetaOver64KiBOnceEscaped) {
  TempDir dir;
  write_file(dir / "m", "abc");
  auto options = fast_options();
  // Each '"' escapes to two bytes, so 80,000 bytes exceed 65,536 although 40,000 characters would
  // not.
  options.description = std::string(40'000, '"');  // 40,000 characters, 80,000 bytes escaped
  EXPECT_EQ(write_proof(dir / "m", dir / "out.qvrproof", options),
            std::unexpected(std::string("The title and description are too long.")));
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"m"});
}

TEST(WriteProof, RefusesAProofWithAFraction) {
  TempDir dir;
  write_file(dir / "m", "abc");
  auto options = fast_options();
  // A single fraction nested deep inside the proof refuses the whole write.
  options.proof = nlohmann::json{{"manifest", {{"media_len", 2.5}}}};
  EXPECT_EQ(write_proof(dir / "m", dir / "out.qvrproof", options),
            std::unexpected(std::string("Canonical JSON only accepts integers.")));
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"m"});
}

TEST(WriteProof, StoresANullProofMember) {
  TempDir dir;
  write_file(dir / "m", "abc");
  auto options = fast_options();
  // An engaged optional holding JSON null yields a proof member whose value is null, not a missing
  // member.
  options.proof = nlohmann::json();
  ASSERT_TRUE(write_proof(dir / "m", dir / "out.qvrproof", options));
  const auto read = read_fixture(dir / "out.qvrproof", kFixtureKey, ReadMode::Buffered);
  ASSERT_TRUE(read.result->meta.contains("proof"));
  EXPECT_TRUE(read.result->meta["proof"].is_null());
}

TEST(WriteProof, TextsThatAreNotUtf8StillReadBack) {
  // A Latin-1 file name, as Linux file systems allow, given as title and download name.
  TempDir dir;
  write_file(dir / "m", "abc");
  WriteOptions options = fast_options();
  // 0xff and 0xe9 are not valid UTF-8 on their own. The write accepts them, and reading back turns
  // each into U+FFFD.
  options.mime = "image/\xff";
  options.title = "caf\xe9.jpg";
  options.download_name = "caf\xe9.jpg";
  ASSERT_TRUE(write_proof(dir / "m", dir / "out.qvrproof", options));
  const auto read = read_fixture(dir / "out.qvrproof", kFixtureKey, ReadMode::Buffered);
  ASSERT_TRUE(read.result) << proof_error_text(read.result.error());
  EXPECT_EQ(read.result->meta["media"]["mime"], "image/\uFFFD");
  EXPECT_EQ(read.result->inner["title"], "caf\uFFFD.jpg");
}

// Errors from the system come back as their message text followed by "(os error N)".
TEST(WriteProof, SystemErrorsComeAsTheirText) {
  TempDir dir;
  write_file(dir / "m", "abc");
  EXPECT_EQ(write_proof(dir / "missing", dir / "out.qvrproof", fast_options()),
            std::unexpected(std::string("No such file or directory (os error 2)")));
  // No folders are created for the destination.
  EXPECT_EQ(write_proof(dir / "m", dir / "no" / "out.qvrproof", fast_options()),
            std::unexpected(std::string("No such file or directory (os error 2)")));
  // Neither failure left anything behind: no proof file and no "no" folder.
  EXPECT_EQ(list_folder(dir.path()), std::vector<std::string>{"m"});
}

TEST(WriteProof, WriteFailureRemovesTheTemporaryFile) {
  TempDir dir;
  write_file(dir / "m", std::string(5'000'000, 'm'));
  write_file(dir / "out.qvrproof", "old content");
  {
    // The limit holds only in this block and is below the 5,000,000 media bytes, so writing stops
    // part way with error 27.
    const testing::FileSizeLimit limit(3'000'000);
    EXPECT_EQ(write_proof(dir / "m", dir / "out.qvrproof", fast_options()),
              std::unexpected(std::string("File too large (os error 27)")));
  }
  // The old destination is untouched and no temporary file remains.
  EXPECT_EQ(read_file(dir / "out.qvrproof"), "old content");
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"m", "out.qvrproof"}));
}

TEST(WriteProof, ReplacesTheDestinationWholeAndKeepsItOnFailure) {
  TempDir dir;
  write_file(dir / "m", "new media");
  write_file(dir / "out.qvrproof", "old content");
  // fast_options(0) asks for a refused chunk size, so this write fails and must not touch the old
  // file.
  EXPECT_FALSE(write_proof(dir / "m", dir / "out.qvrproof", fast_options(0)));
  EXPECT_EQ(read_file(dir / "out.qvrproof"), "old content");

  // A successful write replaces the old content whole and leaves no temporary file.
  ASSERT_TRUE(write_proof(dir / "m", dir / "out.qvrproof", fast_options()));
  EXPECT_TRUE(check_proof_file(dir / "out.qvrproof", kFixtureKey));
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"m", "out.qvrproof"}));
}

TEST(WriteProof, FailedRenameLeavesTheCompleteTemporaryFile) {
  TempDir dir;
  write_file(dir / "m", "media");
  // A non-empty directory at the destination makes the final rename fail after the file was fully
  // written.
  std::filesystem::create_directories(dir / "original.qvrproof" / "inside");
  const auto written = write_proof(dir / "m", dir / "original.qvrproof", fast_options());
  EXPECT_EQ(written, std::unexpected(std::string("Is a directory (os error 21)")));
  const auto names = list_folder(dir.path());
  ASSERT_EQ(names.size(), 3u);
  // The temporary name is a dot, the destination's name, 16 hex digits and ".partial", and it is
  // still a complete proof file that opens with the key.
  ASSERT_TRUE(std::regex_match(names[0], std::regex(R"(\.original\.qvrproof\.[0-9a-f]{16}\.partial)"))) << names[0];
  EXPECT_TRUE(check_proof_file(dir / names[0], kFixtureKey));
}

TEST(WriteProof, WritesUnderAHiddenTemporaryNameThenRenames) {
  TempDir dir;
  const std::string media = "unchanged media";
  std::vector<std::string> during_write;
  {
    // Both passes see the same media, so the write succeeds; the callback watches the folder while
    // the second pass is under way.
    ChangingSource source(dir / "in", media, media, [&] {
      // The second pass has the source open; the temporary file appears right after.
      for (int wait = 0; wait < 10'000 && during_write.size() < 2; ++wait) {
        during_write = list_folder(dir.path());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const auto written = write_proof(source.path(), dir / "original.qvrproof", fast_options());
    ASSERT_TRUE(written) << written.error();
  }
  ASSERT_EQ(during_write.size(), 2u);
  EXPECT_TRUE(std::regex_match(during_write[0], std::regex(R"(\.original\.qvrproof\.[0-9a-f]{16}\.partial)")))
      << during_write[0];
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"in", "original.qvrproof"}));
}

TEST(WriteProof, ReadsTheWholeFileBackWhileWritingIt) {
  TempDir dir;
  std::string media;
  // Numbered lines give just over 3,500,000 bytes, so with 64 KiB chunks the reader follows many
  // appends.
  for (int line = 0; media.size() < 3'500'000; ++line) media += "frame " + std::to_string(line) + "\n";
  write_file(dir / "m", media);
  auto options = fast_options(64 * 1024);
  std::string read_back;
  std::string key_seen;
  // The hook receives the fixture's unlock key and reads until the end. Everything it got must
  // equal the finished file byte for byte.
  options.check_written = [&](ByteSource& written, std::string_view unlock_key) {
    key_seen = unlock_key;
    std::array<std::uint8_t, 100'000> buffer{};
    for (;;) {
      const auto got = written.read(buffer);
      // A failed read fails the hook, which abandons the file.
      if (!got) return Status(fail(got.error()));
      if (*got == 0) return Status();
      read_back.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
  };
  ASSERT_TRUE(write_proof(dir / "m", dir / "out.qvrproof", options));
  EXPECT_EQ(key_seen, kFixtureKey);
  EXPECT_EQ(read_back, read_file(dir / "out.qvrproof"));
}

TEST(WriteProof, AFailedReadBackAbandonsTheFile) {
  TempDir dir;
  write_file(dir / "m", std::string(3'000'000, 'm'));
  write_file(dir / "out.qvrproof", "old content");
  auto options = fast_options();
  // Fails without reading. write_proof returns its text, drops the temporary file and keeps the
  // old destination.
  options.check_written = [](ByteSource&, std::string_view) { return Status(fail("not as written")); };
  EXPECT_EQ(write_proof(dir / "m", dir / "out.qvrproof", options), std::unexpected(std::string("not as written")));
  EXPECT_EQ(read_file(dir / "out.qvrproof"), "old content");
  EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"m", "out.qvrproof"}));
}

TEST(WriteProof, RefusesASourceThatChangesBetweenThePasses) {
  // Each second content differs from "0123456789" in length or in one byte.
  const struct {
    const char* name;
    std::string second;
  } cases[] = {
      {"grows by a byte", "0123456789x"},
      {"loses a byte", "012345678"},
      {"changes a byte", "0123x56789"},
  };
  // With a read-back its check of the media digest finds the change, without one the writer's own digest does.
  for (const bool read_back : {true, false}) {
    for (const auto& test : cases) {
      TempDir dir;
      write_file(dir / "original.qvrproof", "old");
      {
        // The first pass sees ten bytes and the second the case's content; 4-byte chunks spread
        // them over several chunks.
        ChangingSource source(dir / "in", "0123456789", test.second);
        auto options = fast_options(4);
        // With check_proof as the hook, the read-back compares the media with the meta's digest.
        if (read_back) options.check_written = check_proof;
        EXPECT_EQ(write_proof(source.path(), dir / "original.qvrproof", options),
                  std::unexpected(std::string(kChangedText)))
            << test.name << " read back " << read_back;
      }
      // The failure removes the temporary file and keeps the old "old" destination.
      EXPECT_EQ(list_folder(dir.path()), (std::vector<std::string>{"in", "original.qvrproof"})) << test.name;
      EXPECT_EQ(read_file(dir / "original.qvrproof"), "old") << test.name;
    }
  }
}

}  // namespace
}  // namespace proof_format
