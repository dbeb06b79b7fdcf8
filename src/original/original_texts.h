/*
 * Holds the names of files and folders inside a package folder and the fixed texts that originals
 * code returns as errors. Tests compare results to these texts exactly, so a changed wording shows
 * up in them.
 */
#pragma once

#include <string_view>

namespace zd::original {

inline constexpr std::string_view kProofFileName = "original.qvrproof";
inline constexpr std::string_view kPlainFolderName = "media";
inline constexpr std::string_view kPreviewFolderName = "preview";

inline constexpr std::string_view kOriginalNotInArchiveText = "The original is not in this Archive.";
// Returned both when a sealed proof's digest differs from the expected one and when a plain copy
// differs from its seal.
inline constexpr std::string_view kOriginalMismatchText = "The original no longer matches its seal.";
inline constexpr std::string_view kOriginalNotSealedPrefix = "The original could not be sealed: ";
inline constexpr std::string_view kOriginalKeyNotOpenedText = "The original key could not be opened.";

}  // namespace zd::original
