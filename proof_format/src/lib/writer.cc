#include "proof_format/src/lib/writer.h"

#include <fcntl.h>

#include <algorithm>
#include <future>
#include <optional>

#include "base/base64.h"
#include "base/buffer_pipeline.h"
#include "base/file_stamp.h"
#include "base/hex.h"
#include "base/huge_pages.h"
#include "proof_format/src/lib/canonical_json.h"
#include "proof_format/src/lib/crypto.h"
#include "proof_format/src/lib/hash_pipeline.h"
#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/layout.h"
#include "proof_format/src/lib/meta.h"
#include "proof_format/src/lib/streams.h"
#include "proof_format/src/lib/written_file.h"

namespace proof_format {
namespace {

// Reads of whole chunks go straight to their buffers; this one serves only smaller reads.
constexpr std::size_t kSourceBufferBytes = 8 * 1024;
constexpr std::size_t kFirstPassReadBytes = 1024 * 1024;
constexpr std::size_t kOutputBufferBytes = 1024 * 1024;
constexpr std::size_t kOutputBufferCount = 3;

constexpr std::string_view kChangedText = "The original changed while the proof package was written.";

// Appends bytes to the file and has the system start putting them on the device at once, so that the writeback
// runs beside the sealing of the next records and the sync at the end finds little left to write. The extent
// tells the read-back how far it may read.
struct WrittenBack {
  int fd;
  WrittenExtent* extent;
  std::uint64_t offset = 0;

  Status operator()(std::span<const std::uint8_t> bytes) {
    if (auto written = zd::write_all(fd, bytes); !written) return written;
    // The read-back goes on first: starting the writeback may wait for room in the device's queue.
    extent->grow(bytes.size());
    // Only a hint: the sync at the end is what makes the file durable.
    (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
    offset += bytes.size();
    return {};
  }
};

// The proof file's bytes on their way to the temporary file. A thread of its own writes them out about a
// megabyte at a time while the next records are sealed; each buffer holds one whole record of the largest
// size, so records are sealed straight into it.
class OutputBuffer {
 public:
  OutputBuffer(int fd, WrittenExtent& extent)
      : writer_(kOutputBufferBytes + kRecordHeadBytes, kOutputBufferCount, WrittenBack{.fd = fd, .extent = &extent}),
        buffer_(writer_.next_buffer()) {}

  // The next `size` bytes of the file, to be filled by the caller; `size` is at most one record.
  Result<std::span<std::uint8_t>> extend(std::size_t size) {
    if (used_ + size > buffer_.size()) {
      if (auto handed = hand_over(); !handed) return fail(handed.error());
    }
    const auto room = buffer_.subspan(used_, size);
    used_ += size;
    total_ += size;
    return room;
  }

  Status append(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
      if (used_ == buffer_.size()) {
        if (auto handed = hand_over(); !handed) return handed;
      }
      const std::size_t count = std::min(data.size(), buffer_.size() - used_);
      std::ranges::copy(data.first(count), buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
      used_ += count;
      total_ += count;
      data = data.subspan(count);
    }
    return {};
  }

  // Writes out everything appended and waits for it.
  Status flush() {
    writer_.queue(used_);
    used_ = 0;
    return writer_.finish();
  }

  std::uint64_t total() const { return total_; }

 private:
  Status hand_over() {
    writer_.queue(used_);
    used_ = 0;
    buffer_ = writer_.next_buffer();
    return writer_.status();
  }

  zd::BufferPipeline writer_;
  std::span<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::uint64_t total_ = 0;
};

// The check of the written file, on a thread of its own that reads it back behind the writer. Dropped before the
// file is whole, it stops the reading and waits for the thread.
class ReadBack {
 public:
  ReadBack(const WriteOptions& options, int fd, WrittenExtent& extent, std::string_view unlock_key) : extent_(extent) {
    if (!options.check_written) return;
    result_ = std::async(std::launch::async, [&options, fd, &extent, unlock_key] {
      WrittenFileSource source(fd, extent);
      return options.check_written(source, unlock_key);
    });
  }
  ReadBack(const ReadBack&) = delete;
  ReadBack& operator=(const ReadBack&) = delete;
  ~ReadBack() {
    extent_.abandon();
    if (result_.valid()) result_.wait();
  }

  // Waits for the check; its failure, if any.
  Status result() { return result_.valid() ? result_.get() : Status{}; }

 private:
  WrittenExtent& extent_;
  std::future<Status> result_;
};

// Seals one chunk and appends its record to the output; answers the bytes appended.
Result<std::size_t> write_chunk(ChunkCipher& cipher, std::uint64_t count, const Sha256Digest& meta_digest,
                                std::uint64_t index, ChunkKind kind, std::uint64_t offset,
                                std::span<const std::uint8_t> plaintext, OutputBuffer& output) {
  const std::size_t record_bytes = kRecordHeadBytes + plaintext.size();
  auto record = output.extend(record_bytes);
  if (!record) return fail(record.error());
  RecordHead head{.length = static_cast<std::uint32_t>(plaintext.size()), .nonce = chunk_nonce(index), .tag = {}};
  const ChunkAad aad = chunk_aad(static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(count), kind, offset,
                                 head.length, meta_digest);
  if (!cipher.seal(head.nonce, aad, plaintext, record->data() + kRecordHeadBytes, head.tag)) {
    return fail("Encryption failed.");
  }
  std::ranges::copy(encode_record_head(head), record->begin());
  return record_bytes;
}

struct SourceDigest {
  std::uint64_t length = 0;
  std::string sha256;
};

// The first pass: reading and hashing overlap.
Result<SourceDigest> digest_source(int fd) {
  FileSource source(fd, kSourceBufferBytes);
  HashPipeline hasher(kFirstPassReadBytes, kPipelineDepth);
  SourceDigest digest;
  for (;;) {
    auto got = source.read(hasher.next_buffer());
    if (!got) return fail(got.error());
    if (*got == 0) break;
    hasher.hash(*got);
    digest.length += *got;
  }
  digest.sha256 = zd::to_hex(hasher.finish());
  return digest;
}

struct Secrets {
  std::string unlock_key;
  std::array<std::uint8_t, kSaltBytes> salt{};
  std::uint32_t iterations = kDefaultIterations;
};

Result<Secrets> choose_secrets(const WriteOptions& options) {
  Secrets secrets;
  secrets.iterations = options.iterations.value_or(kDefaultIterations);
  if (options.salt) {
    secrets.salt = *options.salt;
  } else if (auto filled = fill_random(secrets.salt); !filled) {
    return fail(filled.error());
  }
  if (options.unlock_key) {
    secrets.unlock_key = *options.unlock_key;
  } else {
    std::array<std::uint8_t, kUnlockKeyRandomBytes> random{};
    if (auto filled = fill_random(random); !filled) return fail(filled.error());
    secrets.unlock_key = zd::base64url_encode(random);
  }
  return secrets;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<Written> write_proof(const std::filesystem::path& source, const std::filesystem::path& destination,
                            const WriteOptions& options) {
  auto first_pass = open_file(source, O_RDONLY);
  if (!first_pass) return fail(first_pass.error());
  const auto secrets = choose_secrets(options);
  if (!secrets) return fail(secrets.error());
  // The key derivation needs nothing from the source, so it runs while the first pass reads.
  auto derived_key = std::async(
      std::launch::async, [&secrets] { return derive_key(secrets->unlock_key, secrets->salt, secrets->iterations); });

  const auto source_before = zd::file_stamp(first_pass->get());
  const auto digest = digest_source(first_pass->get());
  first_pass->reset();
  if (!digest) return fail(digest.error());

  const auto temporary_path = hidden_temporary_path(destination);
  if (!temporary_path) return fail(temporary_path.error());
  auto second_pass = open_file(source, O_RDONLY);
  if (!second_pass) return fail(second_pass.error());
  // Read as well, by the read-back.
  auto temporary_fd = open_file(*temporary_path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (!temporary_fd) return fail(temporary_fd.error());
  TemporaryFile temporary(*temporary_path, std::move(*temporary_fd));

  const std::uint64_t plain_chunk_bytes = options.plain_chunk_bytes.value_or(kDefaultPlainChunkBytes);
  if (plain_chunk_bytes == 0 || plain_chunk_bytes > kMaxPlainChunkBytes) return fail("Unsupported plain chunk size.");
  const std::uint64_t media_len = digest->length;
  const auto chunks = chunk_count(media_len, plain_chunk_bytes);
  if (!chunks || *chunks >= kChunkCountLimit) return fail("The file is too large for one proof package.");

  const MetaFields fields{.plain_chunk_bytes = plain_chunk_bytes,
                          .chunks = *chunks,
                          .media_len = media_len,
                          .salt = {secrets->salt.begin(), secrets->salt.end()},
                          .iterations = secrets->iterations,
                          .media_sha256 = digest->sha256};
  const auto meta = canonical_json(build_meta(fields, options.mime, options.proof));
  if (!meta) return fail(meta.error());
  const Sha256Digest meta_digest = sha256(bytes_of(*meta));
  const auto inner_meta = canonical_json(build_inner_meta(options.description, options.download_name, options.title));
  if (!inner_meta) return fail(inner_meta.error());
  if (inner_meta->size() > kMaxInnerMetaBytes) return fail("The title and description are too long.");

  const auto key = derived_key.get();
  if (!key) return fail(key.error());
  ChunkCipher cipher(*key);

  WrittenExtent extent;
  OutputBuffer output(temporary.fd(), extent);
  ReadBack read_back(options, temporary.fd(), extent, secrets->unlock_key);
  if (auto appended = output.append(encode_header(static_cast<std::uint32_t>(meta->size()))); !appended) {
    return fail(appended.error());
  }
  if (auto appended = output.append(bytes_of(*meta)); !appended) return fail(appended.error());
  if (auto sealed =
          write_chunk(cipher, *chunks, meta_digest, 0, ChunkKind::InnerMeta, 0, bytes_of(*inner_meta), output);
      !sealed) {
    return fail(sealed.error());
  }

  FileSource reader(second_pass->get(), kSourceBufferBytes);
  // The read-back checks the written content against the first pass's digest; without one, the second pass is
  // hashed here for the same purpose.
  const std::size_t chunk_bytes = std::min(plain_chunk_bytes, media_len);
  std::optional<HashPipeline> second_digest;
  std::optional<zd::HugePageBuffer> plaintext_buffer;
  if (options.check_written) {
    plaintext_buffer.emplace(chunk_bytes);
  } else {
    second_digest.emplace(chunk_bytes, kPipelineDepth);
  }
  for (std::uint64_t index = 1; index < *chunks; ++index) {
    const MediaChunk chunk = media_chunk(index, media_len, plain_chunk_bytes);
    const auto plaintext =
        (second_digest ? second_digest->next_buffer() : plaintext_buffer->bytes()).first(chunk.length);
    const auto got = read_exactly(reader, plaintext);
    if (!got) return fail(got.error());
    if (*got < chunk.length) return fail(std::string(kChangedText));
    if (second_digest) second_digest->hash(chunk.length);
    auto sealed = write_chunk(cipher, *chunks, meta_digest, index, ChunkKind::Media, chunk.offset, plaintext, output);
    if (!sealed) return fail(sealed.error());
  }
  std::uint8_t extra = 0;
  const auto got_extra = read_exactly(reader, std::span(&extra, 1));
  if (!got_extra) return fail(got_extra.error());
  if (*got_extra != 0) return fail(std::string(kChangedText));
  if (second_digest && zd::to_hex(second_digest->finish()) != digest->sha256) return fail(std::string(kChangedText));
  // A source the system could not tell about counts as unchanged.
  const auto source_after = zd::file_stamp(second_pass->get());
  const bool source_changed = source_before && source_after && *source_before != *source_after;

  if (auto flushed = output.flush(); !flushed) return fail(flushed.error());
  extent.complete();
  // Most of the file is on its way to the device already, and the read-back is close behind the writer.
  auto synced = std::async(std::launch::async, [&temporary] { return zd::full_sync(temporary.fd()); });
  const Status checked = read_back.result();
  if (auto synced_status = synced.get(); !synced_status) return fail(synced_status.error());
  if (!checked) return fail(source_changed ? std::string(kChangedText) : checked.error());
  temporary.close();
  temporary.keep();  // from here on only the rename can fail, and then the complete file stays
  if (auto renamed = rename_file(temporary.path(), destination); !renamed) return fail(renamed.error());

  return Written{.unlock_key = secrets->unlock_key,
                 .media_sha256 = digest->sha256,
                 .media_len = media_len,
                 .file_len = output.total(),
                 .small = media_len < kSmallMediaBytes};
}

}  // namespace proof_format
