/*
 * Seals an inner zip into the package envelope and opens it again from a package folder. The
 * envelope is the magic, a fresh random nonce, then the GCM output. Opening reads the key and
 * envelope files with size bounds and no final symlink, checks the header and key length, and
 * authenticates and decrypts the rest.
 */
#include "package/package_envelope.h"

#include <algorithm>
#include <string_view>

#include "keys/gcm.h"
#include "keys/secure_random.h"
#include "package/package_format.h"
#include "package/package_key.h"
#include "util/read_file.h"

namespace zd {
namespace {

constexpr std::string_view kNotSealedText = "The package could not be sealed.";
constexpr std::string_view kNotOpenedText = "The package envelope could not be opened.";

}  // namespace

Result<std::vector<std::uint8_t>> seal_envelope(std::span<const std::uint8_t> key, std::span<const std::uint8_t> zip) {
  if (key.size() != kGcmKeyBytes) return fail(std::string(kNotSealedText));
  const auto nonce = secure_random_bytes(kGcmNonceBytes);
  if (!nonce) return fail(std::string(kNotSealedText));
  const auto sealed = gcm_seal(key, *nonce, zip);
  if (!sealed) return fail(std::string(kNotSealedText));
  std::vector<std::uint8_t> envelope(kEnvelopeMagic.begin(), kEnvelopeMagic.end());
  envelope.insert(envelope.end(), nonce->begin(), nonce->end());
  envelope.insert(envelope.end(), sealed->begin(), sealed->end());
  return envelope;
}

Result<std::vector<std::uint8_t>> open_package(const std::filesystem::path& folder) {
  const auto key = read_package_key(folder);
  if (!key) return fail(key.error());
  // Read errors keep their own system text; only the checks of the bytes below fall back to the
  // one fixed message.
  const auto envelope = read_file_bytes(folder / kPackageEnvelopeFileName, kMaxEnvelopeBytes, FinalLink::kRefuse);
  if (!envelope) return fail(envelope.error());
  // The length check comes first so the magic comparison never reads past a short file; a key of
  // the wrong length is caught only here, after both files were read.
  if (envelope->size() < kEnvelopeHeaderBytes ||
      !std::equal(kEnvelopeMagic.begin(), kEnvelopeMagic.end(), envelope->begin()) || key->size() != kGcmKeyBytes)
    return fail(std::string(kNotOpenedText));
  const std::span<const std::uint8_t> bytes(*envelope);
  auto zip = gcm_open(*key, bytes.subspan(kEnvelopeNonceOffset, kGcmNonceBytes), bytes.subspan(kEnvelopeHeaderBytes));
  if (!zip) return fail(std::string(kNotOpenedText));
  return std::move(*zip);
}

}  // namespace zd
