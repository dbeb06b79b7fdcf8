#pragma once

#include <filesystem>

#include "base/result.h"
#include "util/temp_folder.h"

namespace zd {

// The private folder one file's decrypted media lives in while the import handles it.

// A new folder "qvn-phone-{pid}-{uuid}" in the system temporary folder, made with mode 0700 and never an existing
// folder (the temporary folder is shared by every user), removed with all it holds when it goes; only the temporary
// folder's own missing folders are made on the way. The error is the system's text.
Result<PrivateTempFolder> make_work_folder();

// Removes, with everything in them, the work folders this user's earlier runs left behind when they were killed
// (their process is gone), so that decrypted media does not outlive a crash. Errors are ignored.
void remove_abandoned_work_folders();

}  // namespace zd
