/*
 * Sets up a headless program over a throwaway tree. The constructor saves HOME and the XDG
 * variables, then points them at folders it creates; the destructor restores the saved values or
 * removes them. `call` dispatches a command through the real table on the fixture's pools and
 * blocks until its answer callback fires. `RecordingEvents` keeps emitted events under a mutex,
 * since commands can emit them from pool threads.
 */
#include "commands/testing/command_fixture.h"

#include <stdlib.h>

#include <future>
#include <stdexcept>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "keys/scripted_key_store.h"
#include "platform/linux/secret_service_store.h"
#include "util/app_identity.h"

namespace zd::testing {
namespace {

// These four variables are both saved and overridden, so the list must match the `set_variable`
// calls in the constructor.
constexpr const char* kEnvironment[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};

std::unique_ptr<KeyStore> make_key_store(KeyStoreKind kind) {
  // Any other kind, `kScripted` today, gets the in-memory store that `scripted_key_store` can
  // downcast.
  if (kind == KeyStoreKind::kKeyring) return std::make_unique<SecretServiceStore>();
  return std::make_unique<ScriptedKeyStore>();
}

void set_variable(const char* name, const std::filesystem::path& value) {
  // The folder is created first, so the program finds every folder the variable names already
  // there.
  std::filesystem::create_directories(value);
  if (setenv(name, value.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
}

}  // namespace

void RecordingEvents::emit(std::string_view name, std::string payload_json) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(name), std::move(payload_json)});
}

std::vector<RecordingEvents::Event> RecordingEvents::events() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so a caller can read it while commands keep emitting.
  return events_;
}

// Members are initialised in declaration order: `home_` uses `tree_`, and `app_` binds references
// to every member above it. `app_` therefore has to stay declared after them.
CommandFixture::CommandFixture(std::vector<ScriptedAnswer> dialog_script, KeyStoreKind key_store)
    : home_(tree_ / "home"),
      dialogs_(std::move(dialog_script)),
      key_store_(make_key_store(key_store)),
      app_{allow_list_, transfer_state_, dialogs_, events_, *key_store_, opener_, proof_unlocks_} {
  // The values are recorded before anything is overwritten; an unset variable is kept as `nullopt`
  // so the destructor unsets it again.
  for (const char* name : kEnvironment) {
    const char* value = getenv(name);
    saved_environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  set_variable("HOME", home_);
  set_variable("XDG_DATA_HOME", home_ / ".local/share");
  set_variable("XDG_CONFIG_HOME", home_ / ".config");
  set_variable("XDG_CACHE_HOME", home_ / ".cache");
}

CommandFixture::~CommandFixture() {
  // Restoring runs before the pools and `app_` are destroyed, since members are destroyed after
  // the destructor body.
  for (const auto& [name, value] : saved_environment_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

Result<std::string> CommandFixture::call(std::string_view name, nlohmann::json args, FirstPart first_part,
                                         AnswerAhead answer_ahead) {
  // The answer callback may run on a pool thread, and the promise carries its result back to this
  // thread.
  std::promise<Result<std::string>> answer;
  auto future = answer.get_future();
  CommandRequest request{std::string(name), std::move(args),
                         [&answer](Result<CommandAnswer> result) { answer.set_value(json_of(std::move(result))); },
                         std::move(first_part), std::move(answer_ahead)};
  const CommandRuntime runtime{app_, command_table(), workers_, blocking_, running_};
  // An unknown name is rejected synchronously, so the future is never waited on and the callback
  // never runs.
  if (!dispatch_command(request, runtime)) return fail(command_not_found_text(name));
  // Blocks until the command answers, so the referenced promise outlives every use by the
  // callback.
  return future.get();
}

ScriptedKeyStore& CommandFixture::scripted_key_store() {
  // The downcast fails when the fixture was built with `kKeyring`, and that is reported as a logic
  // error.
  auto* store = dynamic_cast<ScriptedKeyStore*>(key_store_.get());
  if (store == nullptr) throw std::logic_error("the fixture uses the real keyring");
  return *store;
}

std::filesystem::path CommandFixture::data_dir() const { return home_ / ".local/share" / kBundleId; }

std::filesystem::path CommandFixture::make_folder(std::string_view name) const {
  // Places the folder under `tree_`, beside `home_` rather than inside it, so it is removed along
  // with the tree.
  std::filesystem::path folder = tree_ / "elsewhere" / name;
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace zd::testing
