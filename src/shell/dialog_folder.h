#pragma once

#include <filesystem>
#include <string>

namespace zd {

// The folder a file dialog opens in: the one the user chose from last in this run, else their Documents folder,
// else their home; never the program's working folder, which means nothing to them. Each must still be a folder.
std::filesystem::path dialog_start_folder(const std::filesystem::path& last_used,
                                          const std::filesystem::path& documents, const std::filesystem::path& home);

// The folder to remember after a choice: the one the chosen file or folder is in.
std::filesystem::path folder_of_choice(const std::filesystem::path& chosen);

}  // namespace zd
