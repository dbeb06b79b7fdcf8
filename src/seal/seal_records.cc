/*
 * Builds the three JSON records of a sealed package (manifest, certificate and receipt) from one
 * SealedFacts, each stamped with kRecordVersion and sharing the id, sha256 and sealedAt. Optional
 * facts are written as JSON null instead of being left out, so every record always has the same
 * keys.
 */
#include "seal/seal_records.h"

#include <cmath>

#include "archive/records.h"
#include "seal/seal_format.h"

namespace zd::seal {
namespace {

// An absent optional becomes JSON null, so the key stays in the record; a present one is converted
// as its own JSON value.
template <class T>
nlohmann::json or_null(const std::optional<T>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

// A NaN or infinite duration is written as null, the same as a missing one, so the manifest never
// carries a number JSON cannot express.
nlohmann::json finite_or_null(const std::optional<double>& value) {
  if (!value || !std::isfinite(*value)) return nullptr;
  return *value;
}

}  // namespace

PackageRecords package_records(const SealedFacts& facts) {
  // Certificate and receipt always say sealed-local with a null anchorReference; nlohmann::json
  // objects keep their keys sorted, which is the order the dumped text shows.
  return PackageRecords{
      .manifest = {{"version", kRecordVersion},
                   {"id", facts.id},
                   {"filename", facts.filename},
                   {"byteSize", facts.byte_size},
                   {"mediaKind", facts.media_kind},
                   {"mimeType", facts.mime_type},
                   {"sha256", facts.sha256},
                   {"sealedAt", facts.sealed_at},
                   {"collection", facts.collection},
                   {"width", or_null(facts.width)},
                   {"height", or_null(facts.height)},
                   {"durationSeconds", finite_or_null(facts.duration_seconds)},
                   {"note", kSealNote}},
      .certificate = {{"version", kRecordVersion},
                      {"id", facts.id},
                      {"filename", facts.filename},
                      {"collection", facts.collection},
                      {"sha256", facts.sha256},
                      {"sealedAt", facts.sealed_at},
                      {"sealStatus", archive::kSealedLocal},
                      {"anchorReference", nullptr},
                      {"thumbnailDataUrl", facts.thumbnail_data_url},
                      {"note", kSealNote}},
      .receipt = {{"version", kRecordVersion},
                  {"id", facts.id},
                  {"sha256", facts.sha256},
                  {"sealedAt", facts.sealed_at},
                  {"sealStatus", archive::kSealedLocal},
                  {"anchorReference", nullptr},
                  {"relay", kRelayName},
                  {"algorithm", kDigestAlgorithm}},
  };
}

}  // namespace zd::seal
