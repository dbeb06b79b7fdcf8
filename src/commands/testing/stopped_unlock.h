#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/testing/command_fixture.h"

namespace zd::testing {

// A command stopped while it derived a proof's key.
struct StoppedUnlock {
  std::string first_progress;  // the payload of its first "proof-unlock-progress"
  Result<std::string> answer;
  std::chrono::milliseconds answered_after;  // from the call of stop_proof_unlocks
};

// Calls `command` on a thread of its own, waits up to 30 s for the first "proof-unlock-progress" after the call,
// then calls stop_proof_unlocks (again every 100 ms) until the command answers. Throws when no progress came.
StoppedUnlock call_and_stop_unlock(CommandFixture& program, std::string_view command, nlohmann::json args);

}  // namespace zd::testing
