#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "util/file_identity.h"

namespace zd::original {

// The program's own record of the preview folders it made inside Archive roots, kept in its private data folder
// (kPreviewRecordFileName): each folder by its name in root/preview (the asset id; kPreviewFolderEntry for
// root/preview itself), device and inode, and for a document copy the page the program made from it (the page's
// device, inode and SHA-256, and the copy's device and inode). A folder or page the record does not name is the user's, whatever its name: it
// is never removed, replaced or written into. One program holds a data folder at a time; inside it the record is
// read and written under a lock of its own.
inline constexpr std::string_view kPreviewRecordFileName = "preview-folders.txt";
inline constexpr std::string_view kPreviewFolderEntry = ".";

// Records a folder the program has just made; an earlier entry of that name, with its page, goes.
Status record_preview_folder(std::string_view name, FileIdentity folder);
bool is_recorded_preview_folder(std::string_view name, FileIdentity folder);
void forget_preview_folder(std::string_view name);

// A page as the record keeps it.
struct PageRecord {
  FileIdentity page;
  std::string sha256;  // 64 lowercase hex digits
  FileIdentity copy;   // the copy it was made from

  bool operator==(const PageRecord&) const = default;
};

// Records the page made in the folder of that name.
Status record_preview_page(std::string_view name, const PageRecord& page);

enum class RecordedPage { kNone, kForAnotherCopy, kForThisCopy };
// Whether the record names the page (that file with that content) as the one the program made in that folder, and
// from which copy.
RecordedPage recorded_preview_page(std::string_view name, const PageRecord& page);

}  // namespace zd::original
