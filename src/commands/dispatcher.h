#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/command.h"
#include "commands/running_work.h"
#include "commands/task_pool.h"

namespace zd {

// Answers the page once: the answer to resolve with, or the error text to reject with. Called on a pool thread.
using Responder = std::function<void(Result<CommandAnswer>)>;

struct CommandRequest {
  std::string name;
  nlohmann::json args;
  Responder respond;
  FirstPart first_part{};  // where the page asked for the answer's first part ahead (arguments.h)
  AnswerAhead answer_ahead{};  // where the page takes a string answer ahead (arguments.h)
};

// Where commands run: the wrappers on the workers, the bodies on the blocking pool; `running` counts the work a
// quit would cut off from dispatch to answer.
struct CommandRuntime {
  App& app;
  std::span<const CommandEntry> table;
  TaskPool& workers;
  TaskPool& blocking;
  RunningWork& running;
};

// Matches the name exactly against the table. On a match the request moves into a new task of that command
// and the answer is true; otherwise the request is left untouched and the answer is false (the caller then
// rejects it with command_not_found_text). Never blocks and never answers the page itself.
bool dispatch_command(CommandRequest& request, const CommandRuntime& runtime);

// "Command {name} not found".
std::string command_not_found_text(std::string_view name);

// Runs `body` on `pool` and hands `done` the body's answer, or "The task stopped unexpectedly: ..." when the
// body throws.
void run_blocking(TaskPool& pool, CommandBody body, Responder done);

}  // namespace zd
