#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zd::testing {

// A second program beside the test's own CommandFixture, as another user, or another computer on a network drive,
// runs it: a process of its own with its own HOME, data folder, Archive root and key store, sharing only the folders
// the test gives both (a storage folder, a backup folder). It runs the program's real commands, and can be stopped
// right before it renames a file onto a given name, for the tests of what programs do to the folders they share.
class SecondProgram {
 public:
  SecondProgram();
  ~SecondProgram();
  SecondProgram(const SecondProgram&) = delete;
  SecondProgram& operator=(const SecondProgram&) = delete;

  const std::filesystem::path& data_dir() const { return data_dir_; }
  const std::filesystem::path& root() const { return root_; }

  // Calls the command as the page does, after granting `allowed` as a drop would, and waits for its answer: the JSON
  // text or the error text.
  Result<std::string> call(std::string_view name, nlohmann::json args = nlohmann::json::object(),
                           const std::vector<std::filesystem::path>& allowed = {});

  // The next chooser it opens answers `paths`.
  void choose_next(const std::vector<std::filesystem::path>& paths);

  // The next rename onto a file named `name` stops before it is made: start_call returns once the command reached
  // it (false when the command answered first, its answer then kept for finish_call), and resume lets it go on.
  void pause_before_rename_to(std::string_view name);
  bool start_call(std::string_view name, nlohmann::json args = nlohmann::json::object(),
                  const std::vector<std::filesystem::path>& allowed = {});
  void resume();
  Result<std::string> finish_call();

 private:
  void send(const nlohmann::json& message);
  nlohmann::json receive();

  pid_t child_ = -1;
  int to_child_ = -1;
  FILE* from_child_ = nullptr;
  std::filesystem::path data_dir_;
  std::filesystem::path root_;
  std::optional<nlohmann::json> answered_;
};

}  // namespace zd::testing
