/*
 * Drives a command into its proof key derivation and then halts it. The command runs on an async
 * thread while this thread polls the fixture's recorded events for a new progress event, then
 * keeps asking the fixture to stop proof unlocks until the command's future is ready. Progress is
 * counted against the number of such events recorded before the call, so events from earlier calls
 * on the same fixture do not count. Both threads use the same fixture throughout.
 */
#include "commands/testing/stopped_unlock.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "proof_unlock/proof_unlocks.h"

namespace zd::testing {
namespace {

// Every payload of kProofUnlockEvent, in recording order; callers compare its length with an
// earlier count, so that order matters.
std::vector<std::string> unlock_progress(const RecordingEvents& events) {
  std::vector<std::string> payloads;
  for (const auto& event : events.events()) {
    if (event.name == kProofUnlockEvent) payloads.push_back(event.payload);
  }
  return payloads;
}

}  // namespace

StoppedUnlock call_and_stop_unlock(CommandFixture& program, std::string_view command, nlohmann::json args) {
  using std::chrono::steady_clock;
  const std::size_t told_before = unlock_progress(program.events()).size();
  auto answer = std::async(std::launch::async,
                           [&program, command, args = std::move(args)] { return program.call(command, args); });
  const auto deadline = steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> told;
  // Re-reads the whole event list every 20 ms and leaves once it has grown or 30 s have passed; on
  // timeout it still stops the command before the throw below.
  while ((told = unlock_progress(program.events())).size() == told_before && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto stopped_at = steady_clock::now();
  // Stopped again until it answers, in case the first stop came before the command reached its derivation. One
  // that goes on regardless would hold the test for its whole derivation, so the test ends there.
  do {
    const auto stop = program.call("stop_proof_unlocks");
    // The stop command must answer the JSON text null; any other answer or a failure throws.
    if (!stop || *stop != "null") throw std::runtime_error("stop_proof_unlocks failed");
    if (steady_clock::now() - stopped_at > std::chrono::seconds(60)) {
      std::fprintf(stderr, "%.*s did not stop within 60 s\n", static_cast<int>(command.size()), command.data());
      std::abort();
    }
  } while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
  const auto answered_after = std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - stopped_at);
  if (told.size() == told_before) throw std::runtime_error(std::string(command) + " told no progress");
  // told[told_before] is the first event after the call: with 2 events recorded before, it is
  // told[2].
  return {told[told_before], answer.get(), answered_after};
}

}  // namespace zd::testing
