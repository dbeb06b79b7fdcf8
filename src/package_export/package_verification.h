#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace zd {

// What a package says about its anchoring, reported as a claim: verification trusts only digests.
struct AnchorClaim {
  nlohmann::json claimed_reference;  // the certificate's anchorReference as it stands, or null
  std::string claimed_status;
};

// An exported package checked against an original file.
struct PackageVerification {
  std::string actual;  // SHA-256 of the original
  std::optional<AnchorClaim> anchor_claim;
  std::string expected;  // the manifest's sha256, ASCII-lowercased
  std::string filename;
  bool match = false;
  std::string note;
  std::string sealed_at;
};

// The claim a certificate (any JSON value) makes; nothing when it claims no more than a local seal.
std::optional<AnchorClaim> anchor_claim(const nlohmann::json& certificate);

// Checks `original` against the manifest and certificate of the plain package zip at `package`. Both paths are
// already checked for read access.
Result<PackageVerification> verify_package_file(const std::filesystem::path& package,
                                                const std::filesystem::path& original);

// The answer of verify_proof_package: its keys, and the claim's, in key order.
std::string package_verification_json(const PackageVerification& verification);

}  // namespace zd
