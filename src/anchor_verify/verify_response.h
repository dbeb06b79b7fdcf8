#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zd::anchor {

// The relay's answer about a transaction, as far as the core reads it. A value is kept only when the JSON
// has the type the acceptance rules ask for: a text, true or false, or for the two counts a whole number
// written without a fraction or an exponent and not negative. Every other key is ignored.
struct AnchorVerifyResponse {
  std::optional<std::string> status;
  std::optional<bool> verified;
  std::optional<std::string> transaction_hash;
  std::optional<std::string> sha256;
  std::optional<std::uint64_t> block_number;
  std::optional<std::uint64_t> confirmations;
};

// The answer body read by the strict reader; nothing when it is not a JSON object (not JSON at all included).
std::optional<AnchorVerifyResponse> read_anchor_verify_response(std::string_view body);

// A confirmation the core believes: the transaction hash in its stored form and the block that holds it.
struct AcceptedAnchor {
  std::string transaction_hash;
  std::uint64_t block_number = 0;

  bool operator==(const AcceptedAnchor&) const = default;
};

// The confirmation when every rule holds: a 2xx answer whose body is an object with status "anchored",
// verified true, the expected transaction and digest (compared in their normal forms), a block number other
// than 0 and at least kMinConfirmations confirmations. Nothing otherwise.
std::optional<AcceptedAnchor> accept_anchor_response(bool status_ok, const std::optional<AnchorVerifyResponse>& body,
                                                     std::string_view expected_hash, std::string_view expected_digest);

}  // namespace zd::anchor
