/*
 * Reads the relay's answer with the strict JSON reader and decides whether it confirms an anchor.
 * read_anchor_verify_response keeps only the six known fields, each only when its JSON type fits;
 * accept_anchor_response then checks status, verified, hash, digest, block and confirmations in
 * turn and answers nothing at the first that fails.
 */
#include "anchor_verify/verify_response.h"

#include <array>

#include "anchor_verify/anchor_format.h"
#include "anchor_verify/hash_forms.h"
#include "json/json_reader.h"

namespace zd::anchor {
namespace {

struct ResponseField {
  std::string_view key;
  json::Presence presence;
};

// Each field is optional, so a missing key leaves its member empty instead of failing the read; a
// field's index here is the number keep switches on, so the order must match.
constexpr std::array<ResponseField, 6> kResponseFields{{
    {"status", json::Presence::kOptional},
    {"verified", json::Presence::kOptional},
    {"transactionHash", json::Presence::kOptional},
    {"sha256", json::Presence::kOptional},
    {"blockNumber", json::Presence::kOptional},
    {"confirmations", json::Presence::kOptional},
}};

std::optional<std::string> text_of(const json::FoundValue& found) {
  if (found.kind != json::FoundValue::Kind::kString) return std::nullopt;
  return std::string(found.text);
}

std::optional<std::uint64_t> whole_number_of(const json::FoundValue& found) {
  if (found.kind != json::FoundValue::Kind::kUnsigned) return std::nullopt;
  return found.unsigned_value;
}

// A value of another type leaves the member empty: "blockNumber": "42" as text keeps nothing and
// is refused later.
void keep(AnchorVerifyResponse& response, std::size_t field, const json::FoundValue& found) {
  switch (field) {
    case 0: response.status = text_of(found); break;
    case 1:
      if (found.kind == json::FoundValue::Kind::kBoolean) response.verified = found.boolean;
      break;
    case 2: response.transaction_hash = text_of(found); break;
    case 3: response.sha256 = text_of(found); break;
    case 4: response.block_number = whole_number_of(found); break;
    case 5: response.confirmations = whole_number_of(found); break;
  }
}

}  // namespace

std::optional<AnchorVerifyResponse> read_anchor_verify_response(std::string_view body) {
  // The reader also takes a record written as an array; the relay's answer counts only as an object.
  const std::size_t start = body.find_first_not_of(" \t\r\n");
  // An empty or whitespace-only body, or one that starts with anything but '{', is refused before
  // reading.
  if (start == std::string_view::npos || body[start] != '{') return std::nullopt;

  AnchorVerifyResponse response;
  json::JsonReader reader(body);
  std::string text;
  auto read = reader.read_record("AnchorVerifyResponse", kResponseFields, [&](std::size_t field) -> Status {
    json::FoundValue found;
    if (auto value = reader.read_any(found, text); !value) return value;
    keep(response, field, found);
    return {};
  });
  // Both the record read and reader.finish() must succeed; either failure gives nothing.
  if (!read || !reader.finish()) return std::nullopt;
  return response;
}

std::optional<AcceptedAnchor> accept_anchor_response(bool status_ok, const std::optional<AnchorVerifyResponse>& body,
                                                     std::string_view expected_hash, std::string_view expected_digest) {
  if (!status_ok || !body) return std::nullopt;
  if (body->status != kAnchoredStatus || body->verified != true) return std::nullopt;

  // The expected hash is normalised too; one that does not normalise refuses every answer.
  const auto expected = normalize_tx_hash(expected_hash);
  if (!expected || !body->transaction_hash) return std::nullopt;
  const auto answered = normalize_tx_hash(*body->transaction_hash);
  if (!answered || *answered != *expected) return std::nullopt;

  if (!body->sha256) return std::nullopt;
  const auto answered_digest = normalize_digest(*body->sha256);
  const auto wanted_digest = normalize_digest(expected_digest);
  // Both digests pass through normalize_digest and are compared in that form.
  if (!answered_digest || !wanted_digest || *answered_digest != *wanted_digest) return std::nullopt;

  // Block 0 is refused, as are fewer than kMinConfirmations confirmations; the answer carries the
  // normalised expected hash, not the relay's text.
  if (!body->block_number || *body->block_number == 0) return std::nullopt;
  if (!body->confirmations || *body->confirmations < kMinConfirmations) return std::nullopt;
  return AcceptedAnchor{*expected, *body->block_number};
}

}  // namespace zd::anchor
