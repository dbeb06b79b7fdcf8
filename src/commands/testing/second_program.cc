/*
 * Spawns a helper process that speaks line-delimited JSON over two pipes: one request per line on
 * its stdin, one reply per line on its stdout. Its first line reports its data folder and Archive
 * root. Calls can stop at an armed rename pause. `start_call` returns true at the pause, `resume`
 * lets the command go on, and `finish_call` reads the answer or uses one kept when the command
 * finished before pausing. Each `send` expects exactly one `receive`, except `resume`, whose reply
 * `finish_call` reads.
 */
#include "commands/testing/second_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>


// The declared process environment, passed to `posix_spawn` so the helper inherits the test's
// variables.
extern char** environ;

namespace zd::testing {

using nlohmann::json;

namespace {

json path_list(const std::vector<std::filesystem::path>& paths) {
  json list = json::array();
  for (const std::filesystem::path& path : paths) list.push_back(path.string());
  return list;
}

}  // namespace

SecondProgram::SecondProgram() {
  int to_child[2];
  int from_child[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. The dup2 copies onto stdin and stdout
  // drop that flag, so only those two ends survive the exec.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  // Copied into a mutable string because `argv` needs non-const `char*`.
  std::string helper = SECOND_PROGRAM;
  char* argv[] = {helper.data(), nullptr};
  const int spawned = posix_spawn(&child_, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The child's pipe ends are closed in the parent whether or not the spawn succeeded, so that
  // end-of-file can reach either side.
  if (spawned != 0) throw std::runtime_error("the second program did not start");
  to_child_ = to_child[1];
  from_child_ = ::fdopen(from_child[0], "r");
  // The helper's first line must carry `dataDir` and `root`, or `at` throws and construction
  // fails.
  const json where = receive();
  data_dir_ = where.at("dataDir").get<std::string>();
  root_ = where.at("root").get<std::string>();
}

// Closing the request pipe gives the helper end-of-file on stdin; `waitpid` then waits for it to
// exit and reaps it.
SecondProgram::~SecondProgram() {
  ::close(to_child_);
  if (from_child_ != nullptr) ::fclose(from_child_);
  int status = 0;
  ::waitpid(child_, &status, 0);
}

void SecondProgram::send(const json& message) {
  // `dump` writes no raw newlines, so each message is exactly one line.
  const std::string line = message.dump() + "\n";
  // A short or failed write is treated as the helper having exited.
  if (::write(to_child_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    throw std::runtime_error("the second program is gone");
  }
}

json SecondProgram::receive() {
  char* line = nullptr;
  std::size_t capacity = 0;
  // `getline` allocates the buffer, which is freed whatever the outcome.
  const ssize_t got = ::getline(&line, &capacity, from_child_);
  const std::string text = got > 0 ? std::string(line, static_cast<std::size_t>(got)) : std::string();
  std::free(line);
  // End-of-file or a read error yields no text and is reported as the helper having ended.
  if (text.empty()) throw std::runtime_error("the second program ended");
  return json::parse(text);
}

Result<std::string> SecondProgram::call(std::string_view name, json args,
                                        const std::vector<std::filesystem::path>& allowed) {
  // A pause armed beforehand would leave the reply pending, so `call` refuses that case instead of
  // blocking.
  if (start_call(name, std::move(args), allowed)) throw std::logic_error("the call stopped at a pause");
  return finish_call();
}

void SecondProgram::choose_next(const std::vector<std::filesystem::path>& paths) {
  send({{"choose", path_list(paths)}});
  // Waits for the helper's acknowledgement, so the chooser answer is in place before the next
  // call.
  receive();
}

void SecondProgram::pause_before_rename_to(std::string_view name) {
  send({{"pauseBeforeRenameTo", name}});
  receive();
}

bool SecondProgram::start_call(std::string_view name, json args, const std::vector<std::filesystem::path>& allowed) {
  send({{"call", name}, {"args", std::move(args)}, {"allow", path_list(allowed)}});
  json reply = receive();
  // A reply containing `paused` means the command is stopped at the rename and its answer is still
  // to come.
  if (reply.contains("paused")) return true;
  // The command answered before reaching the pause, so the reply is kept for `finish_call`.
  answered_ = std::move(reply);
  return false;
}

// No reply is read here; the command's answer arrives later and `finish_call` reads it.
void SecondProgram::resume() { send({{"go", true}}); }

Result<std::string> SecondProgram::finish_call() {
  // A kept answer is used once and cleared; otherwise this reads the answer that follows `resume`.
  json reply = answered_ ? std::move(*answered_) : receive();
  answered_.reset();
  // The helper reports failure under `error` and success under `answer`.
  if (reply.contains("error")) return fail(reply["error"].get<std::string>());
  return reply.at("answer").get<std::string>();
}

}  // namespace zd::testing
