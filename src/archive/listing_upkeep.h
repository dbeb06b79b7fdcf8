#pragma once

#include <filesystem>

namespace zd::archive {

// The upkeep every listing does before it answers. Each step swallows its own failures: the listing still answers.

// Removes the decrypted previews left by earlier views of originals (root/preview and its older name
// root/.preview); a link by those names is removed, never followed.
void remove_previews(const std::filesystem::path& root);

}  // namespace zd::archive
