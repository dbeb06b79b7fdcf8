#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/result.h"
#include "base/file_stamp.h"

namespace zd {

// A proof file a transfer lists, opened after its name and place were checked.
struct ListedProof {
  FileDescriptor file;
  std::filesystem::path canonical;  // inside the transfer folder
  FileStamp identity;
};

// Opens `name` in the transfer folder: a plain ".qvrproof" file name, a regular file there and no link, opened
// without following a link or blocking. Otherwise the reason it was not imported, naming the file as listed.
Result<ListedProof> open_listed_proof(const std::filesystem::path& transfer_folder, const std::string& name);

}  // namespace zd
