/*
 * Builds key derivations whose progress callbacks capture the stop count when they are made; a
 * callback returns false once stop_all has raised the count, ending that derivation. watch also
 * emits each step's done and total rounds as an event, while unwatched only checks, under an
 * iteration cap.
 */
#include "proof_unlock/proof_unlocks.h"

#include "json/json_writer.h"
#include "platform/event_sink.h"

namespace zd {

proof_format::KeyDerivation ProofUnlocks::watch() {
  const std::uint64_t stops_before = stops_.load();
  return {.progress = [this, stops_before](std::uint64_t done, std::uint64_t total) {
    if (stops_.load() != stops_before) return false;
    json::JsonWriter payload;
    payload.begin_object();
    payload.key("done");
    payload.unsigned_integer(done);
    payload.key("total");
    payload.unsigned_integer(total);
    payload.end_object();
    events_.emit(kProofUnlockEvent, payload.take());
    return true;
  }};
}

proof_format::KeyDerivation ProofUnlocks::unwatched() {
  const std::uint64_t stops_before = stops_.load();
  return {.max_iterations = proof_format::kMaxUnwatchedIterations,
          .progress = [this, stops_before](std::uint64_t, std::uint64_t) { return stops_.load() == stops_before; }};
}

}  // namespace zd
