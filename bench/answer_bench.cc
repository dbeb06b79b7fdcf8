// A catalogue listing of 1,000, 10,000 and 100,000 small records (no thumbnails) from a command to the page script
// in a real web view: through the page extension (a sealed memory file in ASCII JSON) against the message reply
// alone, the baseline; and the same for a tag edit's answer at 100,000 tagged assets, one string, which the
// extension hands the page as its text. The road through the extension is kept only while it pays at these sizes.
// Outside a desktop session the benchmark runs itself inside tests/desktop-session.sh.
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/record_writer.h"
#include "generated_catalogue.h"
#include "shell/testing/bridged_view.h"

namespace zd {
namespace {

// The answer every call answers; set before each web view asks for it.
CommandAnswer answer("null");

Result<CommandBody> answering_command(const CommandArgs&, App&) {
  return []() -> Result<CommandAnswer> { return answer; };
}

const CommandEntry kTable[] = {{"list_local_archive", answering_command}, {"update_archive_tags", answering_command}};

// The median of nine calls through the bridge, each to the value in the page, in milliseconds; -1 when the page
// could not answer.
constexpr char kTimeCalls[] = R"(
    const times = [];
    for (let i = 0; i < 9; ++i) {
      const started = performance.now();
      const answer = await window.__bridge.invoke(command, {});
      times.push(performance.now() - started);
      if (answer.length === 0 || answer.assets?.length === 0) return -1;
    }
    return times.sort((a, b) => a - b)[4];)";

double median_call_ms(const std::string& command, bool with_page_extension) {
  testing::BridgedView view(kTable, with_page_extension, ZD_PAGE_EXTENSION_FOLDER);
  if (!view.load("app://localhost/index.html")) return -1;
  const std::string answered = view.run("const command = '" + command + "';" + kTimeCalls);
  return answered.starts_with("script failed") ? -1 : std::stod(answered);
}

// One line for the answer of `command` set now; false when the page did not answer or the extension does not pay.
bool extension_pays(const std::string& command, const std::string& what) {
  const double through_extension = median_call_ms(command, true);
  const double through_reply = median_call_ms(command, false);
  if (through_extension < 0 || through_reply < 0) {
    std::fprintf(stderr, "the page did not answer the %s\n", what.c_str());
    return false;
  }
  const bool pays = through_extension < through_reply;
  std::printf("%s (%.1f MB) to the page: through the page extension %.1f ms; through the reply (baseline) %.1f ms; "
              "ratio %.2fx; the extension pays (goal: below 1x) %s\n",
              what.c_str(), static_cast<double>(answer.text.size()) / 1e6, through_extension, through_reply,
              through_extension / through_reply, pays ? "met" : "not met");
  return pays;
}

int run() {
  bool pays_everywhere = true;
  for (const std::size_t count : {1'000, 10'000, 100'000}) {
    answer = archive::answer_json(bench::generated_catalogue(count, 0));
    pays_everywhere = extension_pays("list_local_archive", "listing of " + std::to_string(count) + " small records") &&
                      pays_everywhere;
  }
  answer = CommandAnswer::string(bench::generated_tags(bench::generated_catalogue(100'000, 0)));
  pays_everywhere = extension_pays("update_archive_tags", "a tag edit's answer at 100000 tagged assets, one string") &&
                    pays_everywhere;
  std::printf("the page extension pays at every size: %s\n", pays_everywhere ? "met" : "not met");
  return pays_everywhere ? 0 : 1;
}

}  // namespace
}  // namespace zd

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    char self[4096] = {};
    if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 1;
    char session[] = ZD_DESKTOP_SESSION;
    char* again[] = {session, self, nullptr};
    ::execv(session, again);
    std::perror("tests/desktop-session.sh");
    return 1;
  }
  if (!gtk_init_check(&argc, &argv)) return 1;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return zd::run();
}
