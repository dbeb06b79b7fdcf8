#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zd {

// AES-256-GCM as every sealed file of a package folder uses it: a 32-byte key, a 12-byte nonce, empty
// associated data and the 16-byte tag directly after the ciphertext.
inline constexpr std::size_t kGcmKeyBytes = 32;
inline constexpr std::size_t kGcmNonceBytes = 12;
inline constexpr std::size_t kGcmTagBytes = 16;

// The ciphertext followed by its tag; none when the key or nonce has the wrong length or the cipher fails.
std::optional<std::vector<std::uint8_t>> gcm_seal(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> plaintext);

// The plaintext; none when `sealed` is shorter than a tag or does not authenticate under the key and nonce.
std::optional<std::vector<std::uint8_t>> gcm_open(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
                                                  std::span<const std::uint8_t> sealed);

}  // namespace zd
