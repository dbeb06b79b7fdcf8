/*
 * Checks an original file against an exported package. The package zip is read whole under a size
 * cap, its manifest and certificate entries are parsed as JSON, and the original's SHA-256 is
 * compared with the digests both of them name. The certificate's anchoring is kept only as an
 * unverified claim. package_verification_json writes the result with fixed anchoring fields, and
 * missing text members fall back to defaults rather than failing.
 */
#include "package_export/package_verification.h"

#include <cerrno>
#include <cstdint>

#include "archive/records.h"
#include "base/ascii.h"
#include "base/system_error.h"
#include "json/json_writer.h"
#include "json/nlohmann_value_writer.h"
#include "package/package_entries.h"
#include "seal/seal_format.h"
#include "util/file_digest.h"
#include "util/read_file.h"

namespace zd {
namespace {

// Real packages are a few hundred kilobytes; anything this large is no package.
constexpr std::uintmax_t kMaxPackageFileBytes = 64u << 20;

// The member's text when the record is an object and the member is text.
std::optional<std::string> text_member(const nlohmann::json& record, std::string_view key) {
  // Non-objects and non-string members both yield nothing, so callers may pass any parsed JSON.
  if (!record.is_object()) return std::nullopt;
  const auto found = record.find(key);
  if (found == record.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An absent or unreadable entry fails with the zip's own text; otherwise its bytes are parsed by
// parse_package_entry under the entry's name.
Result<nlohmann::json> read_entry_json(const PackageZip& zip, std::string_view name) {
  auto entry = zip.entry(name);
  if (!entry) return fail(std::move(entry.error()));
  return parse_package_entry(*entry, name);
}

}  // namespace

std::optional<AnchorClaim> anchor_claim(const nlohmann::json& certificate) {
  // A certificate that is not an object, or that lacks both members, counts as a local seal with a
  // null reference and claims nothing. A non-string sealStatus is ignored. Any other status, or
  // any reference that is not JSON null, even false or empty, becomes a claim.
  std::string status(archive::kSealedLocal);
  nlohmann::json reference = nullptr;
  if (certificate.is_object()) {
    if (auto claimed = text_member(certificate, "sealStatus")) status = std::move(*claimed);
    if (const auto found = certificate.find("anchorReference"); found != certificate.end()) reference = *found;
  }
  if (status == archive::kSealedLocal && reference.is_null()) return std::nullopt;
  return AnchorClaim{std::move(reference), std::move(status)};
}

Result<PackageVerification> verify_package_file(const std::filesystem::path& package,
                                                const std::filesystem::path& original) {
  const std::string missing_manifest = "This package is missing manifest.json.";
  // Each file is opened once, without waiting on a FIFO, and judged by what was opened.
  const auto package_file = open_regular_file(package, FinalLink::kFollow);
  if (!package_file) return fail(missing_manifest);
  auto zip = read_open_file_bytes(package_file->get(), kMaxPackageFileBytes);
  // A package over the cap is reported as a missing manifest, like a file that cannot be opened;
  // other read errors pass through. The cap is recognised by matching the text of EFBIG.
  if (!zip) return fail(zip.error() == system_error_text(EFBIG) ? missing_manifest : std::move(zip.error()));
  const PackageZip records(*zip);
  auto manifest = read_entry_json(records, "manifest.json");
  if (!manifest) return fail(std::move(manifest.error()));
  auto certificate = read_entry_json(records, "certificate.json");
  if (!certificate) return fail(std::move(certificate.error()));

  PackageVerification verification;
  verification.expected = ascii_lower(text_member(*manifest, "sha256").value_or(""));
  const auto original_file = open_regular_file(original, FinalLink::kFollow);
  if (!original_file) return fail("Choose a file.");
  auto digest = sha256_descriptor(original_file->get());
  if (!digest) return fail(std::move(digest.error()));
  verification.actual = std::move(digest->sha256_hex);
  // match needs three equal digests: the original's as sha256_descriptor gives it, and the
  // manifest's and the certificate's, both lowercased. A missing member compares as an empty
  // string.
  verification.match = verification.actual == verification.expected &&
                       ascii_lower(text_member(*certificate, "sha256").value_or("")) == verification.expected;
  verification.anchor_claim = anchor_claim(*certificate);
  verification.filename = text_member(*manifest, "filename").value_or("");
  verification.note = text_member(*manifest, "note").value_or(std::string(seal::kSealNote));
  verification.sealed_at = text_member(*manifest, "sealedAt").value_or("");
  return verification;
}

std::string package_verification_json(const PackageVerification& verification) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("actual");
  writer.string(verification.actual);
  writer.key("anchorClaim");
  if (const auto& claim = verification.anchor_claim) {
    writer.begin_object();
    writer.key("claimedReference");
    json::write_nlohmann_value(writer, claim->claimed_reference);
    writer.key("claimedStatus");
    writer.string(claim->claimed_status);
    writer.key("status");
    writer.string("unverified");
    writer.end_object();
  } else {
    writer.null();
  }
  // anchorReference and sealStatus are fixed here; the package's own claims appear only inside
  // anchorClaim, marked unverified.
  writer.key("anchorReference");
  writer.null();
  writer.key("expected");
  writer.string(verification.expected);
  writer.key("filename");
  writer.string(verification.filename);
  writer.key("match");
  writer.boolean(verification.match);
  writer.key("note");
  writer.string(verification.note);
  writer.key("sealStatus");
  writer.string(archive::kSealedLocal);
  writer.key("sealedAt");
  writer.string(verification.sealed_at);
  writer.end_object();
  return writer.take();
}

}  // namespace zd
