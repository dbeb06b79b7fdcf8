#pragma once

// The three rows shown for a checked proof file: does the media match, is the embedded signature sound, and
// does the file name a public ledger transaction.

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace proof_format {

struct CheckRow {
  std::string name;    // "File", "Signature" or "Public record"
  std::string status;  // "confirmed", "failed", "absent", "pending" or "unverified"
  std::string detail;

  bool operator==(const CheckRow&) const = default;
};

inline constexpr std::array<std::string_view, 6> kLedgerKeys = {
    "chain_tx_hash", "anchor", "anchor_reference", "anchorReference", "polygon_tx", "tx_hash",
};

// The rows File, Signature and Public record for a proof file's meta; `failure` is the text of a failed file
// check. Never fails: every problem becomes a row.
std::array<CheckRow, 3> verify_report(const nlohmann::json& meta, std::optional<std::string_view> failure);

// The first value under `keys` that is a transaction hash, as "0x" and 64 lowercase hexadecimal digits.
std::optional<std::string> find_ledger_tx(std::span<const std::string_view> keys, const nlohmann::json& value);

}  // namespace proof_format
