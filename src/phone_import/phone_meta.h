#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "archive/records.h"
#include "base/result.h"

namespace zd {

// What the phone wrote into a proof file beyond the media, and how it reaches the asset it becomes.

// The transaction hash the phone claims to have anchored the media with: the first text under "chain_tx_hash",
// "anchor", "anchor_reference", "anchorReference", "polygon_tx" or "tx_hash" that is a transaction hash, looked
// for in the outer meta's "proof" object first, then in the outer meta itself; as "0x" and 64 lowercase digits.
std::optional<std::string> phone_anchor_claim(const nlohmann::json& outer_meta);

// Gives the decrypted media at `media` its name: the last component of the inner meta's "download_name", else of
// the outer meta's media.filename, else "media.bin". Answers the path it has now, or the system's text when the
// rename failed.
Result<std::filesystem::path> name_extracted_media(const std::filesystem::path& media, const nlohmann::json& outer_meta,
                                                   const nlohmann::json& inner_meta);

// Marks the asset as the phone's, with its title and description (clipped; none clears them) and its anchor
// claim (kept only when it is a transaction hash); saved under INDEX_LOCK. Answers the updated asset.
Result<archive::Asset> apply_phone_metadata(const std::filesystem::path& root, std::string_view asset_id,
                                            const std::optional<std::string>& title,
                                            const std::optional<std::string>& description,
                                            const std::optional<std::string>& claim);

}  // namespace zd
