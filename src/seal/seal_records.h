#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/package_zip.h"

namespace zd::seal {

// The facts of one seal that its package records carry.
struct SealedFacts {
  std::string id;
  std::string filename;
  std::uint64_t byte_size = 0;  // the bytes hashed
  std::string media_kind;
  std::string mime_type;
  std::string sha256;
  std::string sealed_at;
  std::string collection;  // the collection's name
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<double> duration_seconds;
  std::string thumbnail_data_url;
};

// Manifest, certificate and receipt of a new seal: "sealed-local", no anchor, the seal note; a missing size or
// duration, or one that is not finite, is null in the manifest.
PackageRecords package_records(const SealedFacts& facts);

}  // namespace zd::seal
