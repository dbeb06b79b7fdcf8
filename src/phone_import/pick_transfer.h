#pragma once

#include <cstddef>
#include <optional>

#include "access/read_allow_list.h"
#include "base/result.h"
#include "phone_import/transfer_state.h"
#include "platform/dialogs.h"

namespace zd {

// Lets the user choose a transfer file, reads and checks it, and keeps it as the pending transfer, replacing any
// earlier one. Answers the number of files it lists, or none when the dialog was cancelled. Only the transfer file
// is read; a refused file leaves the pending transfer as it was, though the chosen path stays granted.
Result<std::optional<std::size_t>> pick_phone_transfer(Dialogs& dialogs, ReadAllowList& allow_list,
                                                       TransferState& state);

// "This transfer lists {count} files. Import at most 1000 files at a time; ...".
std::string too_many_files_text(std::size_t count);

}  // namespace zd
