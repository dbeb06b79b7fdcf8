/*
 * Chooses the folder a file dialog opens in, and the folder to remember after a choice.
 */
#include "shell/dialog_folder.h"

#include <system_error>

namespace zd {

std::filesystem::path dialog_start_folder(const std::filesystem::path& last_used,
                                          const std::filesystem::path& documents, const std::filesystem::path& home) {
  for (const auto* folder : {&last_used, &documents, &home}) {
    std::error_code error;
    // Relative paths, files and missing paths are skipped, an error counting as not a folder; with
    // none left the result is empty.
    if (folder->is_absolute() && std::filesystem::is_directory(*folder, error)) return *folder;
  }
  return {};
}

std::filesystem::path folder_of_choice(const std::filesystem::path& chosen) { return chosen.parent_path(); }

}  // namespace zd
