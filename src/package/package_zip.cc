/*
 * Turns the three package records into a reproducible inner zip and reseals a folder's envelope
 * with it. Each record is written as JSON text, viewed as bytes and stored in manifest,
 * certificate, receipt order; resealing reuses the folder's existing key and replaces only
 * package.qvn.
 */
#include "package/package_zip.h"

#include <array>
#include <span>
#include <string>

#include "json/json_writer.h"
#include "json/nlohmann_value_writer.h"
#include "package/package_envelope.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "package/zip_writer.h"
#include "util/atomic_file.h"

namespace zd {
namespace {

std::string compact_sorted(const nlohmann::json& value) {
  json::JsonWriter writer;
  json::write_nlohmann_value(writer, value);
  return writer.take();
}

// A view, not a copy: the string must outlive every use of the span.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Result<std::vector<std::uint8_t>> zip_package(const PackageRecords& records) {
  // The texts are held here so the entry spans stay valid until write_stored_zip returns.
  const std::array<std::string, 3> texts = {compact_sorted(records.manifest), compact_sorted(records.certificate),
                                            compact_sorted(records.receipt)};
  const std::array<ZipEntry, 3> entries = {ZipEntry{kManifestEntry, bytes_of(texts[0])},
                                           ZipEntry{kCertificateEntry, bytes_of(texts[1])},
                                           ZipEntry{kReceiptEntry, bytes_of(texts[2])}};
  return write_stored_zip(entries);
}

Status reseal_package(const std::filesystem::path& folder, const PackageRecords& records) {
  const auto zip = zip_package(records);
  if (!zip) return fail(zip.error());
  // Nothing is written before the final step, so a failure at zipping, key reading or sealing
  // leaves the folder as it was.
  const auto key = read_package_key(folder);
  if (!key) return fail(key.error());
  const auto envelope = seal_envelope(*key, *zip);
  if (!envelope) return fail(envelope.error());
  return write_atomic(folder / kPackageEnvelopeFileName, *envelope);
}

}  // namespace zd
