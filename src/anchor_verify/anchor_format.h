#pragma once

#include <cstdint>
#include <string_view>

namespace zd::anchor {

// The texts and fixed values of anchoring: the relay's address, its answer's words and the user's sentences.

inline constexpr std::string_view kNotATransactionHash = "The Polygon reference is not a transaction hash.";
inline constexpr std::string_view kAnchorCheckCouldNotStart = "The anchor check could not start.";
// Signing a payload needs the sealed original in place; it is not opened.
inline constexpr std::string_view kNoOriginalToAnchor =
    "The original file is not in this Archive, so it cannot be anchored.";
// The decrypted original's digest differs from the catalogue's (or the catalogue's is not a digest).
inline constexpr std::string_view kOriginalNoLongerMatches =
    "The original no longer matches its seal, so it cannot be anchored.";

// Where a package's certificate and receipt keep the seal's anchor state (archive::kSealedLocal and the like).
inline constexpr std::string_view kSealStatusKey = "sealStatus";
inline constexpr std::string_view kAnchorReferenceKey = "anchorReference";

// Appended to the host of the hosted backend's base address.
inline constexpr std::string_view kRelayFunctionPath = "/functions/v1/qvd-anchor";

// The relay's word for a mined transaction, and how deep it must lie before the core believes it.
inline constexpr std::string_view kAnchoredStatus = "anchored";
inline constexpr std::uint64_t kMinConfirmations = 12;

}  // namespace zd::anchor
