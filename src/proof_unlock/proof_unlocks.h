#pragma once

// Proof files may ask for any number of key-derivation rounds, which can take many minutes: every read of a
// proof a command makes for the pages is watched, so that its long derivations are told to the pages as
// "proof-unlock-progress" and the pages can stop them.

#include <atomic>
#include <cstdint>

#include "proof_format/src/lib/reader.h"

namespace zd {

class EventSink;

inline constexpr std::string_view kProofUnlockEvent = "proof-unlock-progress";

class ProofUnlocks {
 public:
  explicit ProofUnlocks(EventSink& events) : events_(events) {}
  ProofUnlocks(const ProofUnlocks&) = delete;
  ProofUnlocks& operator=(const ProofUnlocks&) = delete;

  // The derivation of one read: each of its steps emits {"done", "total"} (rounds), and it stops at its first
  // step after stop_all.
  proof_format::KeyDerivation watch();

  // The derivation of a read no page shows: at most kMaxUnwatchedIterations rounds, telling nothing, stopped at
  // its first step after stop_all like a watched one.
  proof_format::KeyDerivation unwatched();

  // Stops every derivation watched so far; those watched later run.
  void stop_all() { stops_.fetch_add(1); }

 private:
  EventSink& events_;
  std::atomic<std::uint64_t> stops_{0};
};

}  // namespace zd
