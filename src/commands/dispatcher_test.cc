/*
 * Tests dispatch_command and run_blocking against a small table of test wrappers, kTable, run on
 * real worker and blocking pools. The fixture starts each request as the bridge does, rejecting an
 * unmatched name with command_not_found_text, and waits on a future for the answer the Responder
 * sets. The counters bodies_run and bodies_inside and the release promise work_released are
 * globals shared by every test in the process, so tests compare counts before and after rather
 * than against fixed values, and the held backup can be released only once per process.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <stdexcept>

#include "access/read_allow_list.h"
#include "archive/archive_lock.h"
#include "archive/testing/other_program.h"
#include "base/testing/temp_dir.h"
#include "keys/scripted_key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/event_sink.h"
#include "platform/linux/gio_opener.h"
#include "platform/scripted_dialogs.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class NoEvents : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

// Counts update_command bodies that ran; never reset between tests.
std::atomic<int> bodies_run{0};
// Counts rendezvous bodies that have entered; it only grows.
std::atomic<int> bodies_inside{0};

Result<CommandBody> hours_command(const CommandArgs& args, App&) {
  auto hours = read_u32(args, "hours");
  if (!hours) return fail(hours.error());
  return [hours = *hours]() -> Result<std::string> { return std::to_string(hours); };
}

// Reads four texts, an optional text and a list, as the archive update does.
Result<CommandBody> update_command(const CommandArgs& args, App&) {
  // Each value is read and dropped; the first failing key is the error. With accent and fields
  // both missing, the answer names accent, since fields is read later.
  for (const char* key : {"archiveId", "name", "description", "accent"}) {
    auto text = read_text(args, key);
    if (!text) return fail(text.error());
  }
  // A missing or null collectionId passes; a number such as 3 fails.
  auto collection = read_optional_text(args, "collectionId");
  if (!collection) return fail(collection.error());
  auto fields = read_fields(args, "fields");
  if (!fields) return fail(fields.error());
  // The body captures nothing, so bodies_run is the only sign that it ran.
  return []() -> Result<std::string> {
    ++bodies_run;
    return "null";
  };
}

// Ignores its arguments, so any extra keys still reach the body.
Result<CommandBody> listing_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> { return "{\"version\":2}"; };
}

Result<CommandBody> offline_command(const CommandArgs&, App&) {
  // The body's failure text must reach the page unchanged.
  return []() -> Result<std::string> { return fail("This Archive's drive is not connected."); };
}

Result<CommandBody> crashing_command(const CommandArgs&, App&) {
  // run_blocking turns this into "The task stopped unexpectedly: the command crashed: index out of
  // range".
  return []() -> Result<std::string> { throw std::runtime_error("index out of range"); };
}

// Each call waits until two calls are inside their bodies at once.
Result<CommandBody> rendezvous_command(const CommandArgs&, App&) {
  // Answers "true" only when a second body enters while this one waits. The 5 s deadline makes
  // bodies run one at a time answer "false" instead of waiting forever; polling every 1 ms keeps
  // the wait short.
  return []() -> Result<std::string> {
    ++bodies_inside;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (bodies_inside < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    return bodies_inside >= 2 ? "true" : "false";
  };
}

// Holds its body until released, as a long backup does.
std::promise<void> work_released;
// A shared_future lets any number of held bodies wait on the one release; the promise can be set
// only once.
std::shared_future<void> work_release = work_released.get_future().share();

Result<CommandBody> held_work_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    // Occupies a blocking-pool thread until the test releases it, so the backup stays counted as
    // running.
    work_release.wait();
    return "null";
  };
}

// Names are taken from the real table, but the wrappers are these test ones; only backup_archive
// carries a work kind, and desktop_device is left out so that it is not found.
const CommandEntry kTable[] = {
    {"backup_archive", held_work_command, WorkKind::kBackup},
    {"set_scan_interval", hours_command},    {"update_archive", update_command},
    {"list_local_archive", listing_command}, {"scan_originals", offline_command},
    {"verify_anchor", crashing_command},     {"seal_media_file", rendezvous_command},
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Calls like the bridge does: an unmatched name is rejected with the not-found text.
  std::future<Result<std::string>> start(std::string name, json args) {
    // The promise sits behind a shared_ptr because a Responder is a std::function, which must be
    // copyable while a promise is move-only; the pointer also keeps the promise alive until a pool
    // thread answers.
    auto answer = std::make_shared<std::promise<Result<std::string>>>();
    auto future = answer->get_future();
    CommandRequest request{std::move(name), std::move(args),
                           [answer](Result<CommandAnswer> result) { answer->set_value(json_of(std::move(result))); }};
    // On no match dispatch_command leaves the request untouched, so its name and respond are still
    // there to use.
    if (!dispatch_command(request, runtime_)) request.respond(fail(command_not_found_text(request.name)));
    return future;
  }

  Result<std::string> call(std::string name, json args) {
    auto future = start(std::move(name), std::move(args));
    // Records a failure when no answer has come within 10 s; get still waits for it.
    EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
    return future.get();
  }

  ReadAllowList allow_list_;
  TransferState transfer_state_;
  // Declared before app_ because app_ binds references to them, and proof_unlocks_ after events_
  // because it takes events_.
  ScriptedDialogs dialogs_{{}};
  NoEvents events_;
  testing::ScriptedKeyStore key_store_;
  GioOpener opener_;
  ProofUnlocks proof_unlocks_{events_};
  App app_{allow_list_, transfer_state_, dialogs_, events_, key_store_, opener_, proof_unlocks_};
  // The blocking pool needs at least two threads for the two rendezvous bodies to meet.
  TaskPool workers_{2};
  TaskPool blocking_{16};
  RunningWork running_;
  CommandRuntime runtime_{app_, kTable, workers_, blocking_, running_};
};

TEST_F(DispatcherTest, NamesMatchExactly) {
  EXPECT_EQ(call("list_local_archive", json::object()).value(), "{\"version\":2}");
  // Case, a trailing space, a prefix, a real command missing from kTable and the empty name all
  // fail; the empty name gives "Command  not found", with two spaces.
  for (const char* name : {"List_local_archive", "list_local_archive ", "list_local", "desktop_device", ""})
    EXPECT_EQ(call(name, json::object()).error(), std::string("Command ") + name + " not found");
}

// Closing the window asks while such work runs: it counts from dispatch until the page has its answer.
TEST_F(DispatcherTest, WorkAQuitWouldCutOffCountsUntilItIsAnswered) {
  EXPECT_EQ(running_.any(), WorkKind::kNone);
  // start returns at once; dispatch_command has already called running.begin, so kBackup shows
  // even before the body starts.
  auto backup = start("backup_archive", json::object());
  EXPECT_EQ(running_.any(), WorkKind::kBackup);
  // An unmarked command runs and answers while the backup is held, and leaves the count as it was.
  EXPECT_EQ(call("list_local_archive", json::object()).value(), "{\"version\":2}");
  EXPECT_EQ(running_.any(), WorkKind::kBackup);
  work_released.set_value();
  ASSERT_EQ(backup.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(backup.get().value(), "null");
  // The wrapped responder calls running.end before the page's respond, so once the future is ready
  // the count is already back to kNone.
  EXPECT_EQ(running_.any(), WorkKind::kNone);
  EXPECT_FALSE(quit_question(WorkKind::kBackup).empty());
}

TEST_F(DispatcherTest, ExtraArgumentsAreIgnored) {
  EXPECT_EQ(call("list_local_archive", {{"archiveId", "x"}, {"extra", json::array()}}).value(), "{\"version\":2}");
  // The unread key minutes is ignored even though its value is a string; hours 6 answers "6".
  EXPECT_EQ(call("set_scan_interval", {{"hours", 6}, {"minutes", "a"}}).value(), "6");
}

TEST_F(DispatcherTest, ArgumentErrorsStopBeforeTheBody) {
  // Holds every key update_command requires; collectionId is optional and left out.
  const json full = {{"archiveId", "a"}, {"name", "n"}, {"description", "d"}, {"accent", "#00D26A"},
                     {"fields", json::array()}};
  struct Case {
    json args;
    std::string error;  // empty: the body runs
  };
  // Both helpers copy full and change one key, so each case differs from a valid call in one way
  // only.
  auto without = [&](const char* key) {
    json args = full;
    args.erase(key);
    return args;
  };
  auto with = [&](const char* key, json value) {
    json args = full;
    args[key] = std::move(value);
    return args;
  };
  const std::vector<Case> cases = {
      {full, ""},
      {with("collectionId", nullptr), ""},
      {with("collectionId", "c"), ""},
      {without("accent"),
       "invalid args `accent` for command `update_archive`: command update_archive missing required key accent"},
      {without("fields"),
       "invalid args `fields` for command `update_archive`: command update_archive missing required key fields"},
      {with("fields", nullptr),
       "invalid args `fields` for command `update_archive`: invalid type: null, expected a sequence"},
      {with("collectionId", 3),
       "invalid args `collectionId` for command `update_archive`: invalid type: integer `3`, expected a string"},
  };
  for (const Case& c : cases) {
    // Comparing with the count from before the call shows whether the body ran: once for a valid
    // case, not at all for an argument error.
    const int before = bodies_run;
    auto answer = call("update_archive", c.args);
    if (c.error.empty()) {
      EXPECT_EQ(answer.value(), "null") << c.args.dump();
      EXPECT_EQ(bodies_run, before + 1);
    } else {
      EXPECT_EQ(answer.error(), c.error) << c.args.dump();
      EXPECT_EQ(bodies_run, before);
    }
  }
  // The string "6" is refused for a u32, with no conversion to a number.
  EXPECT_EQ(call("set_scan_interval", {{"hours", "6"}}).error(),
            "invalid args `hours` for command `set_scan_interval`: invalid type: string \"6\", expected u32");
}

TEST_F(DispatcherTest, BodyErrorsPassUnchangedAndThrowsBecomeTaskFailures) {
  EXPECT_EQ(call("scan_originals", json::object()).error(), "This Archive's drive is not connected.");
  EXPECT_EQ(call("verify_anchor", json::object()).error(),
            "The task stopped unexpectedly: the command crashed: index out of range");
  // The pool survives a crashed body.
  EXPECT_EQ(call("set_scan_interval", {{"hours", 0}}).value(), "0");
}

TEST_F(DispatcherTest, BodiesRunAtTheSameTime) {
  // Both requests are started before either is awaited; "true" from both shows two bodies were
  // inside at once.
  auto first = start("seal_media_file", json::object());
  auto second = start("seal_media_file", json::object());
  ASSERT_EQ(first.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(first.get().value(), "true");
  EXPECT_EQ(second.get().value(), "true");
}

TEST(RunBlocking, DeliversTheBodysAnswer) {
  TaskPool pool(1);
  std::promise<Result<std::string>> answer;
  // With a plain JSON answer, json_of passes "[1,2]" through unchanged.
  run_blocking(pool, [] { return Result<std::string>("[1,2]"); },
               [&](Result<CommandAnswer> r) { answer.set_value(json_of(std::move(r))); });
  EXPECT_EQ(answer.get_future().get().value(), "[1,2]");
}

// Another Archive folder chosen while a command still works in the one held before (a restore, say): no other
// program may start in that folder until the command has answered.
TEST(RunBlocking, KeepsTheArchiveFolderTheBodyStartedInHeldUntilItAnswers) {
  testing::TempDir dir;
  const std::filesystem::path first = dir / "first";
  const std::filesystem::path chosen = dir / "chosen";
  std::filesystem::create_directories(first);
  std::filesystem::create_directories(chosen);
  // The hold is kept for the whole test; the body later moves it to chosen.
  const auto hold = archive::hold_archive_folder(first);
  ASSERT_TRUE(hold);
  TaskPool pool(1);
  std::promise<bool> first_held_while_working;
  std::promise<void> answered;
  run_blocking(
      pool,
      [&]() -> Result<std::string> {
        if (auto moved = archive::follow_archive_folder(chosen); !moved) return fail(moved.error());
        // Checked inside the body, while the ArchiveFolderUse that run_blocking took at the start
        // is still alive.
        first_held_while_working.set_value(!archive::testing::free_for_others(first));
        return std::string("null");
      },
      [&](Result<CommandAnswer>) { answered.set_value(); });
  EXPECT_TRUE(first_held_while_working.get_future().get());
  // done runs only after the body's ArchiveFolderUse has ended, so once it has answered, first is
  // free and only chosen, where the hold moved, stays held.
  answered.get_future().get();
  EXPECT_TRUE(archive::testing::free_for_others(first));
  EXPECT_FALSE(archive::testing::free_for_others(chosen));
}

}  // namespace
}  // namespace zd
