#pragma once

#include <filesystem>

#include "archive/records.h"

namespace zd::archive {

// The upkeep every listing does before it answers. Each step swallows its own failures: the listing still answers.

// Removes the decrypted previews left by earlier views of originals (root/preview and its older name
// root/.preview); a link by those names is removed, never followed.
void remove_previews(const std::filesystem::path& root);

// Seals the welcome sample into the Archive "Welcome" while it holds no files. Sealing brings the sample; until then
// the Archive stays empty.
void install_welcome_sample(const std::filesystem::path& root, const ArchiveIndex& index);

}  // namespace zd::archive
