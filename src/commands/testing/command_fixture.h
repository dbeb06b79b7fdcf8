#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/read_allow_list.h"
#include "base/result.h"
#include "base/testing/temp_dir.h"
#include "commands/command.h"
#include "commands/task_pool.h"
#include "keys/key_store.h"
#include "phone_import/transfer_state.h"
#include "platform/event_sink.h"
#include "platform/linux/gio_opener.h"
#include "platform/scripted_dialogs.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd::testing {

class ScriptedKeyStore;

// Keeps every event it is given, in order.
class RecordingEvents final : public EventSink {
 public:
  struct Event {
    std::string name;
    std::string payload;

    bool operator==(const Event&) const = default;
  };

  void emit(std::string_view name, std::string payload_json) override;
  std::vector<Event> events() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

enum class KeyStoreKind {
  kScripted,  // the in-memory store that scripts failures
  kKeyring,   // the desktop's real keyring (the test runs inside tests/desktop-session.sh)
};

// A headless program for command tests: an `App` with scripted dialogs, recorded events and a key store, over a
// throwaway HOME with its own XDG folders, driven through `dispatch_command` and the program's own table. While it
// lives, HOME and the XDG variables name its folders; the old values come back when it ends. One at a time.
class CommandFixture {
 public:
  explicit CommandFixture(std::vector<ScriptedAnswer> dialog_script = {},
                          KeyStoreKind key_store = KeyStoreKind::kScripted);
  ~CommandFixture();
  CommandFixture(const CommandFixture&) = delete;
  CommandFixture& operator=(const CommandFixture&) = delete;

  // Calls the command as the page does and waits for its answer: the JSON text, or the error text
  // ("Command {name} not found" for a name the table does not have). `first_part`, when given, asks for the
  // answer's first part as the page may; `answer_ahead` takes a string answer ahead as the window does.
  Result<std::string> call(std::string_view name, nlohmann::json args = nlohmann::json::object(),
                           FirstPart first_part = {}, AnswerAhead answer_ahead = {});

  App& app() { return app_; }
  ReadAllowList& allow_list() { return allow_list_; }
  ScriptedDialogs& dialogs() { return dialogs_; }
  RecordingEvents& events() { return events_; }
  // Only with KeyStoreKind::kScripted.
  ScriptedKeyStore& scripted_key_store();

  const std::filesystem::path& home() const { return home_; }
  // The program's data folder under this HOME (not created by the fixture).
  std::filesystem::path data_dir() const;
  // The default Archive root inside the data folder.
  std::filesystem::path default_archive_root() const { return data_dir() / "archive"; }
  // A fresh folder inside the throwaway tree, outside HOME.
  std::filesystem::path make_folder(std::string_view name) const;

 private:
  TempDir tree_;
  std::filesystem::path home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_environment_;
  ReadAllowList allow_list_;
  TransferState transfer_state_;
  ScriptedDialogs dialogs_;
  RecordingEvents events_;
  std::unique_ptr<KeyStore> key_store_;
  GioOpener opener_;
  ProofUnlocks proof_unlocks_{events_};
  App app_;
  // Last, so that they finish their tasks before anything above goes away.
  TaskPool workers_{2};
  TaskPool blocking_{8};
  RunningWork running_;
};

}  // namespace zd::testing
