#pragma once

namespace zd {

// The phone import's state: the pending transfer and the last finished import, each behind a lock of its own.
// Registered empty at start; the slots arrive with the phone import.
struct TransferState {};

}  // namespace zd
