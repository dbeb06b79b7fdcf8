/*
 * Keeps a folder's unlock key in original.key, sealed with AES-256-GCM under the wrap key from the
 * key store. Writing joins magic, a fresh nonce and the sealed text with its tag, then replaces
 * the file atomically. Opening reads the bounded file, checks the magic, and opens the rest with
 * the header's nonce.
 */
#include "keys/original_key_file.h"

#include <algorithm>

#include "base/system_error.h"
#include "base/utf8.h"
#include "keys/gcm.h"
#include "keys/original_key_format.h"
#include "keys/original_wrap_key.h"
#include "keys/secure_random.h"
#include "util/atomic_file.h"
#include "util/read_file.h"

namespace zd {
namespace {

constexpr std::string_view kNotOpenedText = "The original key could not be opened.";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// Worked bound: 16 header bytes, a 4064-byte key and the 16-byte tag make exactly 4096, which is
// written; one byte more fails before any folder is made.
Status write_original_key(KeyStore& store, const std::filesystem::path& folder, std::string_view unlock_key) {
  // A file that could not be read back would lose the original.
  if (kOriginalKeyHeaderBytes + unlock_key.size() + kGcmTagBytes > kMaxOriginalKeyFileBytes)
    return fail("The original could not be sealed.");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(system_error_text(ec));
  const auto wrap_key = original_wrap_key(store);
  if (!wrap_key) return fail(wrap_key.error());
  // A new nonce per write, so sealing the same key twice gives different files.
  const auto nonce = secure_random_bytes(kGcmNonceBytes);
  if (!nonce) return fail("The original could not be sealed.");
  const auto sealed = gcm_seal(*wrap_key, *nonce, bytes_of(unlock_key));
  if (!sealed) return fail("The original could not be sealed.");

  std::vector<std::uint8_t> file(kOriginalKeyMagic.begin(), kOriginalKeyMagic.end());
  file.insert(file.end(), nonce->begin(), nonce->end());
  file.insert(file.end(), sealed->begin(), sealed->end());
  return write_atomic(folder / kOriginalKeyFileName, file);
}

Result<std::string> open_original_key(KeyStore& store, const std::filesystem::path& folder) {
  // The file is read before the key store is asked, so a missing, oversized or non-regular file,
  // or a final symbolic link, fails without any keyring call.
  const auto file = read_file_bytes(folder / kOriginalKeyFileName, kMaxOriginalKeyFileBytes, FinalLink::kRefuse);
  if (!file) return fail("The original is not in this Archive.");
  if (file->size() < kOriginalKeyHeaderBytes || !std::equal(kOriginalKeyMagic.begin(), kOriginalKeyMagic.end(),
                                                            file->begin()))
    return fail(std::string(kNotOpenedText));
  // This may create a wrap key when none exists, and a new key cannot open a file sealed under
  // another.
  const auto wrap_key = original_wrap_key(store);
  if (!wrap_key) return fail(wrap_key.error());
  const std::span<const std::uint8_t> bytes(*file);
  const auto plain = gcm_open(*wrap_key, bytes.subspan(kOriginalKeyNonceOffset, kGcmNonceBytes),
                              bytes.subspan(kOriginalKeyHeaderBytes));
  if (!plain) return fail(std::string(kNotOpenedText));
  std::string text(plain->begin(), plain->end());
  // Bytes that authenticate but are not valid UTF-8 are refused like a damaged file.
  if (!is_valid_utf8(text)) return fail(std::string(kNotOpenedText));
  return text;
}

}  // namespace zd
