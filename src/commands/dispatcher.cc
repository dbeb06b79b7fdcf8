#include "commands/dispatcher.h"

#include <algorithm>
#include <exception>

#include "archive/archive_lock.h"

namespace zd {
namespace {

// Inside a catch block: what the page hears about a task that threw.
std::string task_failure_text() {
  std::string text = "The task stopped unexpectedly: the command crashed";
  try {
    throw;
  } catch (const std::exception& error) {
    text.append(": ").append(error.what());
  } catch (...) {
  }
  return text;
}

// The task of one command, on a worker: read the arguments, then hand the body to the blocking pool.
void run_command_task(CommandWrapper wrapper, std::string_view name, App& app, TaskPool& blocking,
                      CommandRequest& request) {
  Result<CommandBody> body;
  try {
    body = wrapper(CommandArgs{name, request.args, std::move(request.first_part), std::move(request.answer_ahead)}, app);
  } catch (...) {
    request.respond(fail(task_failure_text()));
    return;
  }
  if (!body) {
    request.respond(fail(std::move(body.error())));
    return;
  }
  run_blocking(blocking, std::move(*body), std::move(request.respond));
}

}  // namespace

bool dispatch_command(CommandRequest& request, const CommandRuntime& runtime) {
  const auto entry = std::ranges::find(runtime.table, std::string_view(request.name), &CommandEntry::name);
  if (entry == runtime.table.end()) return false;
  if (entry->work != WorkKind::kNone) {
    runtime.running.begin(entry->work);
    request.respond = [respond = std::move(request.respond), &running = runtime.running,
                       work = entry->work](Result<CommandAnswer> answer) {
      running.end(work);
      respond(std::move(answer));
    };
  }
  runtime.workers.submit([wrapper = entry->wrapper, name = entry->name, &app = runtime.app, &blocking = runtime.blocking,
                          request = std::move(request)]() mutable {
    run_command_task(wrapper, name, app, blocking, request);
  });
  return true;
}

std::string command_not_found_text(std::string_view name) {
  std::string text = "Command ";
  text.append(name).append(" not found");
  return text;
}

void run_blocking(TaskPool& pool, CommandBody body, Responder done) {
  pool.submit([body = std::move(body), done = std::move(done)] {
    auto answer = [&body]() -> Result<CommandAnswer> {
      // The Archive folder the command starts in stays held until it answers, wherever the hold moves meanwhile.
      const archive::ArchiveFolderUse use;
      try {
        return body();
      } catch (...) {
        return fail(task_failure_text());
      }
    }();
    done(std::move(answer));
  });
}

}  // namespace zd
