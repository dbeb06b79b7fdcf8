#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/json_reader.h"

namespace zd::transfer_format {

// The transfer file the phone app writes beside the proof files it lists.

inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kMaxFiles = 1000;
// A transfer file is small; a longer file is no transfer and is not read on.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
inline constexpr std::string_view kProofExtension = ".qvrproof";

struct Key {
  std::string_view key;
  json::Presence presence;
};

inline constexpr std::string_view kManifestName = "Manifest";
inline constexpr std::array<Key, 3> kManifestKeys{{
    {"version", json::Presence::kRequired},
    {"key", json::Presence::kRequired},
    {"files", json::Presence::kRequired},
}};
enum ManifestField { kVersionField, kKeyField, kFilesField };

inline constexpr std::string_view kManifestFileName = "ManifestFile";
inline constexpr std::array<Key, 3> kManifestFileKeys{{
    {"name", json::Presence::kRequired},
    {"size", json::Presence::kOptional},
    {"fingerprint", json::Presence::kRequired},
}};
enum ManifestFileField { kNameField, kSizeField, kFingerprintField };

}  // namespace zd::transfer_format
