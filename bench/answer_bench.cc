// A catalogue listing of 1,000, 10,000 and 100,000 small records (no thumbnails) from a command to the page script
// in a real web view: through the page extension (a sealed memory file in ASCII JSON) against the message reply
// alone, the baseline. The road through the extension is kept only while it pays at these sizes.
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

// The listing every call answers; set before each web view asks for it.
std::string listing;

Result<CommandBody> listing_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> { return listing; };
}

const CommandEntry kTable[] = {{"list_local_archive", listing_command}};

// The median of five listings through the bridge, each to the parsed value in the page, in milliseconds; -1 when
// the page could not answer.
constexpr char kTimeListings[] = R"(
    const times = [];
    for (let i = 0; i < 5; ++i) {
      const started = performance.now();
      const answer = await window.__bridge.invoke('list_local_archive', {});
      times.push(performance.now() - started);
      if (answer.assets.length === 0) return -1;
    }
    return times.sort((a, b) => a - b)[2];)";

double median_listing_ms(bool with_page_extension) {
  testing::BridgedView view(kTable, with_page_extension, ZD_PAGE_EXTENSION_FOLDER);
  if (!view.load("app://localhost/index.html")) return -1;
  const std::string answer = view.run(kTimeListings);
  return answer.starts_with("script failed") ? -1 : std::stod(answer);
}

int run() {
  bool pays_everywhere = true;
  for (const std::size_t count : {1'000, 10'000, 100'000}) {
    listing = archive::answer_json(bench::generated_catalogue(count, 0));
    const double through_extension = median_listing_ms(true);
    const double through_reply = median_listing_ms(false);
    if (through_extension < 0 || through_reply < 0) {
      std::fprintf(stderr, "the page did not answer the listing of %zu records\n", count);
      return 1;
    }
    const bool pays = through_extension < through_reply;
    pays_everywhere = pays_everywhere && pays;
    std::printf("listing of %zu small records (%.1f MB) to the page: through the page extension %.1f ms; through "
                "the reply (baseline) %.1f ms; ratio %.2fx; the extension pays (goal: below 1x) %s\n",
                count, static_cast<double>(listing.size()) / 1e6, through_extension, through_reply,
                through_extension / through_reply, pays ? "met" : "not met");
  }
  std::printf("the page extension pays at every size: %s\n", pays_everywhere ? "met" : "not met");
  return 0;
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
