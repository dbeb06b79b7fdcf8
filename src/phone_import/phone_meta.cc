/*
 * Carries what a phone wrote into a proof file over to the archive. phone_anchor_claim finds a
 * transaction-hash claim in the outer metadata, name_extracted_media renames the decrypted media
 * after the phone's chosen name, and apply_phone_metadata writes source, title, description and
 * claim into an asset inside an index edit. A name is cut to its last path component, with
 * media.bin as the fallback, and a claim is kept only in the form normalize_tx_hash gives.
 */
#include "phone_import/phone_meta.h"

#include <stdio.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "anchor_verify/hash_forms.h"
#include "archive/index_edit.h"
#include "archive/normalize.h"
#include "archive/package_dirs.h"
#include "base/system_error.h"
#include "util/safe_id.h"

namespace zd {
namespace {

using archive::ArchiveIndex;
using archive::Asset;
using archive::Edited;

// The order of this array, not the order of the object's keys, decides which key wins.
constexpr std::array<std::string_view, 6> kClaimKeys = {"chain_tx_hash",   "anchor",     "anchor_reference",
                                                        "anchorReference", "polygon_tx", "tx_hash"};
constexpr std::string_view kFallbackMediaName = "media.bin";
constexpr std::string_view kPhoneSource = "dizudavizez";

std::optional<std::string> claim_in(const nlohmann::json& object) {
  for (const std::string_view key : kClaimKeys) {
    const auto value = object.find(key);
    // Values that are no text or no hash are passed over, so {"anchor":"pending","tx_hash":<hash>}
    // still yields the hash.
    if (value == object.end() || !value->is_string()) continue;
    if (auto hash = anchor::normalize_tx_hash(value->get_ref<const std::string&>())) return std::move(*hash);
  }
  return std::nullopt;
}

// The text at `object`.`key`, when `object` is an object and the value a text.
const std::string* text_member(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto value = object.find(key);
  return value != object.end() && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

std::string wanted_media_name(const nlohmann::json& outer_meta, const nlohmann::json& inner_meta) {
  // A download_name that is no text, or an inner meta that is no object, falls through to the
  // outer media.filename.
  if (const std::string* name = text_member(inner_meta, "download_name")) return *name;
  if (outer_meta.is_object()) {
    if (const auto media = outer_meta.find("media"); media != outer_meta.end()) {
      if (const std::string* name = text_member(*media, "filename")) return *name;
    }
  }
  return std::string(kFallbackMediaName);
}

// The last component of a wanted name, when it is a plain file name.
std::filesystem::path final_component(const std::string& wanted) {
  // A NUL would cut the name short once it reaches rename as a C string.
  if (wanted.find('\0') != std::string::npos) return kFallbackMediaName;
  // filename() keeps the last component, so "DCIM/100/IMG_1.HEIC" gives "IMG_1.HEIC". "folder/"
  // gives an empty name and "up/.." gives "..", and both are replaced by the fallback.
  const std::filesystem::path name = std::filesystem::path(wanted).filename();
  if (name.empty() || name == "." || name == "..") return kFallbackMediaName;
  return name;
}

}  // namespace

std::optional<std::string> phone_anchor_claim(const nlohmann::json& outer_meta) {
  if (!outer_meta.is_object()) return std::nullopt;
  // A "proof" value that is no object is skipped, and the outer keys are searched instead.
  if (const auto proof = outer_meta.find("proof"); proof != outer_meta.end() && proof->is_object()) {
    if (auto claim = claim_in(*proof)) return claim;
  }
  return claim_in(outer_meta);
}

Result<std::filesystem::path> name_extracted_media(const std::filesystem::path& media, const nlohmann::json& outer_meta,
                                                   const nlohmann::json& inner_meta) {
  const std::filesystem::path target = media.parent_path() / final_component(wanted_media_name(outer_meta, inner_meta));
  // Media that already carries the wanted name, such as media.bin, is not renamed.
  if (target == media) return media;
  if (::rename(media.c_str(), target.c_str()) != 0) return fail(last_system_error_text());
  return target;
}

Result<Asset> apply_phone_metadata(const std::filesystem::path& root, std::string_view asset_id,
                                   const std::optional<std::string>& title,
                                   const std::optional<std::string>& description,
                                   const std::optional<std::string>& claim) {
  // An id that fails is_safe_id answers as not in the archive before the index is touched.
  if (!is_safe_id(asset_id)) return fail(std::string(archive::kPackageNotInArchiveText));
  return archive::edit_index(root, [&](ArchiveIndex& index) -> Result<Edited<Asset>> {
    const auto asset = std::ranges::find(index.assets, asset_id, &Asset::id);
    if (asset == index.assets.end()) return fail(std::string(archive::kPackageNotInArchiveText));
    asset->source = std::string(kPhoneSource);
    asset->title = archive::clip_text(title.value_or(""), archive::kTitleLimit);
    asset->description = archive::clip_text(description.value_or(""), archive::kDescriptionLimit);
    // Reset first, so a claim that is no hash clears an earlier claim instead of leaving it in
    // place.
    asset->phone_anchor_claim.reset();
    if (claim) {
      if (auto hash = anchor::normalize_tx_hash(*claim)) asset->phone_anchor_claim = std::move(*hash);
    }
    return Edited<Asset>{*asset};
  });
}

}  // namespace zd
