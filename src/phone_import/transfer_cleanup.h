#pragma once

#include <cstddef>

#include "base/result.h"
#include "phone_import/transfer_state.h"

namespace zd {

// Removes the files of the finished import (taking it), and answers how many it removed. A file is removed only
// while it is a regular file in the transfer folder and still the file that was read; a proof file only while an
// asset of the Archive keeps the original of its media. Every other file is skipped and not counted; nothing
// else is ever removed.
Result<std::size_t> remove_transfer_files(TransferState& state);

}  // namespace zd
