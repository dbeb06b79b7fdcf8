// Another program on another computer, or of another user, for the tests of folders programs share: a headless
// program of its own (HOME, data folder, Archive root, key store) that runs the program's commands as the test asks.
// Its first line names its data folder and Archive root; then each line on standard input is one request, answered by
// one line (see second_program.h).
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "access/read_allow_list.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/rename_pause.h"
#include "platform/scripted_dialogs.h"

namespace {

using nlohmann::json;

// One line from standard input, read byte by byte: a paused rename reads its own line on another thread meanwhile.
bool read_line(std::string& line) {
  line.clear();
  char c = 0;
  while (::read(STDIN_FILENO, &c, 1) == 1) {
    if (c == '\n') return true;
    line.push_back(c);
  }
  return false;
}

void write_line(const json& message) {
  const std::string line = message.dump() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main() {
  zd::testing::CommandFixture program;
  write_line({{"dataDir", program.data_dir().string()}, {"root", program.default_archive_root().string()}});
  for (std::string line; read_line(line);) {
    const json request = json::parse(line);
    if (request.contains("pauseBeforeRenameTo")) {
      zd::testing::pause_before_rename_to(request["pauseBeforeRenameTo"], [] {
        write_line({{"paused", true}});
        std::string go;
        read_line(go);
      });
      write_line({{"armed", true}});
      continue;
    }
    if (request.contains("choose")) {
      std::vector<std::filesystem::path> paths;
      for (const json& path : request["choose"]) paths.emplace_back(path.get<std::string>());
      program.dialogs().add_answers({zd::ScriptedAnswer::chosen(std::move(paths))});
      write_line({{"added", true}});
      continue;
    }
    for (const json& path : request.value("allow", json::array())) {
      zd::allow_read(program.allow_list(), path.get<std::string>());
    }
    const auto answer = program.call(request["call"].get<std::string>(), request.value("args", json::object()));
    write_line(answer ? json{{"answer", *answer}} : json{{"error", answer.error()}});
  }
  return 0;
}
