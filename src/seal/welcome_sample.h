#pragma once

#include <filesystem>
#include <string_view>

#include "archive/records.h"
#include "seal/seal_file.h"

namespace zd::seal {

inline constexpr std::string_view kWelcomeArchiveName = "Welcome";
inline constexpr std::string_view kSamplesFolderName = "samples";
inline constexpr std::string_view kWelcomeOriginalName = "welcome-original.jpg";
inline constexpr std::string_view kWelcomeAlteredName = "welcome-altered.jpg";

// The first Archive named exactly "Welcome" while no asset is filed in it; none otherwise.
const archive::Archive* empty_welcome_archive(const archive::ArchiveIndex& index);

// The listing's welcome step: while "Welcome" is empty in the `listed` catalogue and still is once this listing has
// the step to itself, writes the two sample pictures into root/samples where they are missing and seals the
// original into "Welcome" with the origin "welcome-sample". Every failure is swallowed.
void install_welcome_sample(const SealContext& context, const std::filesystem::path& root,
                            const archive::ArchiveIndex& listed);

}  // namespace zd::seal
