#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "archive/records.h"
#include "base/result.h"
#include "keys/key_store.h"
#include "proof_format/src/lib/reader.h"

namespace zd::original {

// A decrypted preview handed out this recently stays, so that a viewer the user just started still finds it.
inline constexpr std::chrono::seconds kHandedOutPreviewKept{60};

// <root>/preview/<asset id>/<filename> (or a folder beside, below): a plain copy of the asset's original whose SHA-256 and length match the
// asset, handed out only while the original it stands for is where the catalogue's Archives put it (a drive away
// answers its text). A matching copy is reused; any other is made again from the encrypted original. One caller at
// a time per asset. The folders are reached as the program's own (never through a link, never a mount) and the
// asset's folder only as the preview record names it (preview_record.h); they are private (0700), and so is the copy
// (0600), written through the opened folder. A link, a mount or a folder the record does not name at the asset's
// folder (an Archive folder copied from another computer with its previews) is left as it is, and the asset's folder
// made beside it (<asset id>.2, and so on); a link or a mount at root/preview answers
// archive::kArchiveFolderAlteredText. The asset's folder is stamped with the time it was handed out, so that
// listings leave it for a viewer that opens it a moment later. `derivation` as in extract_original.
Result<std::filesystem::path> ensure_original_preview(KeyStore& store, const std::filesystem::path& root,
                                                      const archive::Asset& asset,
                                                      const proof_format::KeyDerivation& derivation = {});

// The listing's upkeep: removes every asset folder of root/preview that the record names and that was not handed out
// within kHandedOutPreviewKept, then root/preview itself once empty when the record names it. Anything else there
// (a link, a mount, a folder the program did not make, the older root/.preview) is the user's and stays.
void remove_previews(const std::filesystem::path& root);

// Removes the asset's preview folder, when the record names it, whenever it was handed out: for an asset that is
// deleted or whose package moves.
void remove_asset_preview(const std::filesystem::path& root, std::string_view asset_id);

// Whether the page beside a document copy (`page`, in the copy's folder) is to be reused: true when the record names
// it as made from that very copy, false when nothing is there or only the program's page of an earlier copy, which
// a new one may replace; archive::kArchiveFolderAlteredText for anything else.
Result<bool> preview_page_is_current(std::string_view asset_id, const std::filesystem::path& copy,
                                     const std::filesystem::path& page);

// Records the page just made from the copy.
Status record_current_preview_page(std::string_view asset_id, const std::filesystem::path& copy,
                                   const std::filesystem::path& page);

}  // namespace zd::original
