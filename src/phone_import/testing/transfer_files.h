#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zd::testing {

// Phone transfers laid out as the phone app leaves them: the transfer file beside the proof files it lists, all
// under one unlock key, written by the project's proof writer with one PBKDF2 round.

inline constexpr std::string_view kTransferKey = "phone-transfer-key";

struct TransferProof {
  std::string name{};  // the file name in the transfer folder
  std::string media{};
  std::string title = "Clip";
  std::string description{};
  std::string download_name = "clip.bin";  // no poster tool runs for this kind
  std::optional<nlohmann::json> proof{};   // the outer meta's "proof" member
  std::string unlock_key = std::string(kTransferKey);
};

// Writes the proof file into `folder`; answers the digest of its media (Written.media_sha256).
std::string write_transfer_proof(const std::filesystem::path& folder, const TransferProof& proof);

struct ListedFile {
  std::string name{};
  std::string fingerprint{};
};

// The transfer file's JSON: version 1, the key, and the files with a size of 1.
nlohmann::json transfer_json(const std::vector<ListedFile>& files, std::string_view key = kTransferKey);

// Writes every proof into `folder` and "transfer.json" listing them in order; answers the transfer file's path.
std::filesystem::path write_transfer(const std::filesystem::path& folder, const std::vector<TransferProof>& proofs);

}  // namespace zd::testing
