#pragma once

// What a command is made of, and how to add one.
//
// A command is a wrapper function plus one entry in the table of command_table.cc, at the command's place in
// the fixed order. Wrappers live in one file per group (src/commands/<group>_commands.cc). A wrapper:
//   1. reads its arguments with the readers of arguments.h, in the command's order, returning the first
//      reader's error unchanged (the body then does not run);
//   2. returns the body bound to those arguments.
// The dispatcher runs the bound body on the blocking pool, so a body may wait for a dialog, a lock or the
// disk. The body answers the JSON text of its value, written with the project's writer in src/json ("null"
// when it has nothing to answer or a dialog was cancelled), or the user's sentence, which reaches the page
// unchanged. A body that throws answers "The task stopped unexpectedly: ..."; nothing else is caught for it.
//
//   Result<CommandBody> set_scan_interval_command(const CommandArgs& args, App& app) {
//     auto hours = read_u32(args, "hours");
//     if (!hours) return fail(hours.error());
//     return [&app, hours = *hours]() -> Result<std::string> { ... };
//   }
//   // command_table.cc, in order:  {"set_scan_interval", set_scan_interval_command},
//
// A name enters the table only with its built body; until then the page hears "Command {name} not found".

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "commands/arguments.h"
#include "commands/command_answer.h"
#include "commands/running_work.h"

namespace zd {

class Dialogs;
class EventSink;
class KeyStore;
class Opener;
class ProofUnlocks;
class ReadAllowList;
struct TransferState;

// The application as a command body sees it: the managed state and the platform services. It lives as long as
// the program; every member may be used from any thread.
struct App {
  ReadAllowList& read_allow_list;
  TransferState& transfer_state;
  Dialogs& dialogs;
  EventSink& events;
  KeyStore& key_store;
  Opener& opener;
  ProofUnlocks& proof_unlocks;
};

// A command's work bound to its arguments: the answer, or the error text.
using CommandBody = std::function<Result<CommandAnswer>()>;

// Reads the arguments and binds the body, or answers the argument error text.
using CommandWrapper = Result<CommandBody> (*)(const CommandArgs& args, App& app);

struct CommandEntry {
  std::string_view name;
  CommandWrapper wrapper;
  WorkKind work = WorkKind::kNone;  // counted while it runs, when a quit would cut it off
};

}  // namespace zd
