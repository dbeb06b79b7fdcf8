/*
 * Builds and reads the JSON meta at the head of a proof file. build_meta writes the MetaFields
 * values beside the fixed algorithm names. read_meta_fields turns a parsed meta back into
 * MetaFields after checking the fixed names, the chunk geometry, the salt and the iteration count,
 * and it returns the short detail of the first check that fails. build_inner_meta makes the small
 * object that chunk 0 carries.
 */
#include "proof_format/src/lib/meta.h"

#include "base/base64.h"
#include "proof_format/src/lib/format.h"
#include "proof_format/src/lib/layout.h"

namespace proof_format {
namespace {

// An integer from 0 to 2^64 - 1; negative numbers, fractions, texts and missing members do not qualify.
std::optional<std::uint64_t> non_negative_integer(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  const auto member = object.find(key);
  if (member == object.end()) return std::nullopt;
  // nlohmann::json keeps integers it parsed as unsigned apart from signed ones, so both kinds are
  // tried. A float such as 3.0 matches neither and gives nothing.
  if (member->is_number_unsigned()) return member->get<std::uint64_t>();
  if (member->is_number_integer() && member->get<std::int64_t>() >= 0) {
    return static_cast<std::uint64_t>(member->get<std::int64_t>());
  }
  return std::nullopt;
}

const nlohmann::json* member_of(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto member = object.find(key);
  return member == object.end() ? nullptr : &*member;
}

bool is_text(const nlohmann::json* value, std::string_view expected) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == expected;
}

}  // namespace

nlohmann::json build_meta(const MetaFields& fields, std::string_view mime, const std::optional<nlohmann::json>& proof) {
  // nlohmann::json objects keep their keys sorted, so the order written here does not decide the
  // stored order. A missing media digest is stored as an empty text.
  nlohmann::json meta = {
      {"chunking",
       {{"aad", kAadLayoutName},
        {"chunks", fields.chunks},
        {"nonce", kNonceModeName},
        {"plain_chunk_bytes", fields.plain_chunk_bytes}}},
      {"cipher", kCipherName},
      {"kdf", {{"alg", kKdfName}, {"iterations", fields.iterations}, {"salt_b64", zd::base64_encode(fields.salt)}}},
      {"media", {{"len", fields.media_len}, {"mime", mime}, {"sha256", fields.media_sha256.value_or("")}}},
      {"v", kMetaVersion},
  };
  if (proof) meta["proof"] = *proof;
  return meta;
}

std::expected<MetaFields, std::string> read_meta_fields(const nlohmann::json& meta) {
  using Detail = std::unexpected<std::string>;
  // A missing or non-integer "v" gives nothing, which never equals kMetaVersion, so it fails here
  // as well.
  if (non_negative_integer(meta, "v") != kMetaVersion) return Detail("meta is not canonical v2");

  const nlohmann::json* chunking = member_of(meta, "chunking");
  if (chunking == nullptr || !chunking->is_object() || !is_text(member_of(*chunking, "nonce"), kNonceModeName)) {
    return Detail("unsupported chunk mode");
  }
  if (!is_text(member_of(*chunking, "aad"), kAadLayoutName)) return Detail("unsupported chunk mode");

  MetaFields fields;
  const auto plain_chunk_bytes = non_negative_integer(*chunking, "plain_chunk_bytes");
  if (!plain_chunk_bytes) return Detail("chunk size");
  const nlohmann::json* media = member_of(meta, "media");
  const auto media_len = media ? non_negative_integer(*media, "len") : std::nullopt;
  if (!media_len) return Detail("media length");
  const auto chunks = non_negative_integer(*chunking, "chunks");
  if (!chunks) return Detail("chunk count");
  // The chunk size is bounded before chunk_count is called, because chunk_count needs it to be
  // non-zero.
  if (*plain_chunk_bytes < 1 || *plain_chunk_bytes > kMaxPlainChunkBytes) return Detail("chunk geometry");
  // A count that does not fit in 64 bits comes back empty and never equals the stored count. For
  // example, len 3'000'000 at 1'048'576 must store chunks 4.
  if (chunk_count(*media_len, *plain_chunk_bytes) != *chunks) return Detail("chunk geometry");
  fields.plain_chunk_bytes = *plain_chunk_bytes;
  fields.media_len = *media_len;
  fields.chunks = *chunks;

  const nlohmann::json* kdf = member_of(meta, "kdf");
  const nlohmann::json* salt_text = kdf ? member_of(*kdf, "salt_b64") : nullptr;
  if (salt_text == nullptr || !salt_text->is_string()) return Detail("salt");
  auto salt = zd::base64_decode(salt_text->get_ref<const std::string&>());
  if (!salt) return Detail("salt");
  fields.salt = std::move(*salt);
  // The key derivation takes a 32-bit count, which is all the writer ever stores.
  const auto iterations = non_negative_integer(*kdf, "iterations");
  // `kdf` cannot be null here, because salt_text was found inside it. Counts above UINT32_MAX fail
  // instead of being cut down.
  if (!iterations || *iterations > UINT32_MAX) return Detail("iterations");
  fields.iterations = static_cast<std::uint32_t>(*iterations);

  // `media` cannot be null here, because media_len was read from it. A sha256 that is not text
  // leaves media_sha256 empty, and the reader's final digest check then fails.
  const nlohmann::json* sha256 = member_of(*media, "sha256");
  if (sha256 != nullptr && sha256->is_string()) fields.media_sha256 = sha256->get<std::string>();
  return fields;
}

nlohmann::json build_inner_meta(std::string_view description, std::string_view download_name, std::string_view title) {
  return {{"description", description}, {"download_name", download_name}, {"title", title}};
}

}  // namespace proof_format
