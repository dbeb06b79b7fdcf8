#pragma once

#include <cstdint>
#include <string_view>

namespace zd::seal {

// What every package records at sealing, beside the file's own facts.
inline constexpr std::uint32_t kRecordVersion = 1;
inline constexpr std::string_view kSealNote =
    "This seal records the file digest. It does not describe the scene and it does not attest hardware.";
inline constexpr std::string_view kRelayName = "anchor-relay";
inline constexpr std::string_view kDigestAlgorithm = "sha256";

// The origin of the asset that the listing seals into "Welcome".
inline constexpr std::string_view kWelcomeSampleOrigin = "welcome-sample";

// A package being built: ".<asset id>.sealing" beside its place, until the asset is filed.
inline constexpr std::string_view kBuildingSuffix = ".sealing";

inline constexpr std::string_view kArchiveMovedText = "This Archive moved while the file was sealed. Seal it again.";

}  // namespace zd::seal
