// The command bridge and the events in a real web view showing the embedded page.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "commands/arguments.h"
#include "shell/page_message.h"
#include "shell/page_reply.h"
#include "shell/testing/bridged_view.h"

namespace zd {
namespace {

// Answers its `text` after a random pause, so that answers come back out of order.
Result<CommandBody> echo_later_command(const CommandArgs& args, App&) {
  auto text = read_text(args, "text");
  if (!text) return fail(text.error());
  return [text = *text]() -> Result<std::string> {
    thread_local std::minstd_rand random(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
    return "\"" + text + "\"";
  };
}

Result<CommandBody> refusing_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> { return fail("This Archive's drive is not connected."); };
}

// An answer well past the size the bridge hands over as a script value, with text outside ASCII.
Result<CommandBody> large_command(const CommandArgs&, App&) {
  return []() -> Result<std::string> {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += "\u00fc\u20ac ";
    return "{\"text\":\"" + text + "\"}";
  };
}

// Large answers that are one string each: a tag file's kind of text, with quotation marks, reverse solidi, braces,
// control characters and text outside ASCII, and ones holding what UTF-8 cannot carry as it is (a stray byte, a
// NUL).
Result<CommandBody> large_string_command(const CommandArgs& args, App&) {
  auto which = read_text(args, "which");
  if (!which) return fail(which.error());
  return [which = *which]() -> Result<CommandAnswer> {
    if (which == "stray") return CommandAnswer::string("\xff" + std::string(300'000, 'x'));
    if (which == "nul") return CommandAnswer::string(std::string(1, '\0') + std::string(300'000, 'x'));
    std::string text;
    for (int i = 0; i < 20'000; ++i) text += "say \"hi\" back\\slash \u00fc\u20ac\U0001F600 {x}\x01\n";
    return CommandAnswer::string(std::move(text));
  };
}

// Hands its answer, `piece` a hundred thousand times over, ahead, then after a pause answers it, or, with `fails`, an
// error, or, with `changes`, a text of the same size that ends in "!" instead.
Result<CommandBody> ahead_command(const CommandArgs& args, App&) {
  auto piece = read_text(args, "piece");
  if (!piece) return fail(piece.error());
  auto fails = read_bool(args, "fails");
  if (!fails) return fail(fails.error());
  auto changes = read_bool(args, "changes");
  if (!changes) return fail(changes.error());
  return [piece = *piece, fails = *fails, changes = *changes, ahead = args.answer_ahead]() -> Result<CommandAnswer> {
    std::string text;
    for (int i = 0; i < 100'000; ++i) text += piece;
    if (ahead) ahead(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (fails) return fail("The tag file could not be written.");
    if (changes) text.back() = '!';
    return CommandAnswer::string(std::move(text));
  };
}

// Hands a first part ahead, where the page asked for one, then answers after a pause.
Result<CommandBody> in_parts_command(const CommandArgs& args, App&) {
  return [first_part = args.first_part]() -> Result<std::string> {
    if (first_part) first_part(R"({"part":"\u00fc \u2028"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return std::string(R"({"whole":true})");
  };
}

const CommandEntry kTable[] = {{"echo_later", echo_later_command},
                               {"refusing", refusing_command},
                               {"large", large_command},
                               {"large_string", large_string_command},
                               {"ahead", ahead_command},
                               {"in_parts", in_parts_command}};

// Kills the web processes under this test program, as a crash of the page's process would end it.
int kill_page_processes() {
  std::multimap<pid_t, pid_t> children;
  std::map<pid_t, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state parent ...", where the name may hold spaces and parentheses.
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    const std::size_t name_end = std::getline(stat, line) ? line.rfind(')') : std::string::npos;
    if (name_end == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(name_end + 1)) >> state >> parent;
    const pid_t pid = std::stoi(name);
    const std::size_t name_begin = line.find('(') + 1;
    names[pid] = line.substr(name_begin, name_end - name_begin);
    children.emplace(parent, pid);
  }
  int killed = 0;
  std::vector<pid_t> under = {getpid()};
  while (!under.empty()) {
    const pid_t parent = under.back();
    under.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
      under.push_back(it->second);
      if (names[it->second].starts_with("WebKitWebProces") && kill(it->second, SIGKILL) == 0) ++killed;
    }
  }
  return killed;
}

void iterate_until(const std::function<bool()>& done) { ASSERT_TRUE(testing::iterate_until(done)) << "timed out"; }

// Standard error sent to a file of its own while this lives: where the program says what it did.
class StandardErrorFile {
 public:
  StandardErrorFile() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
    std::fflush(stderr);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorFile() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::fclose(file_);
  }
  StandardErrorFile(const StandardErrorFile&) = delete;
  StandardErrorFile& operator=(const StandardErrorFile&) = delete;

  std::string text() const {
    std::fflush(stderr);
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
      const ssize_t got = ::pread(::fileno(file_), block, sizeof block, at);
      if (got <= 0) return text;
      text.append(block, static_cast<std::size_t>(got));
      at += got;
    }
  }

 private:
  std::FILE* file_;
  int saved_;
};

class WebViewTest : public ::testing::Test {
 protected:
  virtual bool with_page_extension() const { return true; }

  void SetUp() override {
    view_.emplace(kTable, with_page_extension());
    load("app://localhost/index.html");
  }

  void load(const char* uri) { ASSERT_TRUE(view_->load(uri)) << "timed out"; }
  std::string run(const std::string& body) { return view_->run(body); }

  std::optional<testing::BridgedView> view_;
};

TEST_F(WebViewTest, ConcurrentCallsEachGetTheirOwnAnswer) {
  EXPECT_EQ(run(R"(
      const texts = Array.from({length: 30}, (_, i) => `call ${i}`);
      const answers = await Promise.all(texts.map(text => window.__bridge.invoke('echo_later', {text})));
      return answers.every((answer, i) => answer === texts[i]);)"),
            "true");
}

TEST_F(WebViewTest, FailuresRejectWithTheirTextUnchanged) {
  const std::string catch_text = ".then(() => 'resolved', error => error)";
  EXPECT_EQ(run("return window.__bridge.invoke('refusing')" + catch_text), R"("This Archive's drive is not connected.")");
  EXPECT_EQ(run("return window.__bridge.invoke('echo_later', {text: 7})" + catch_text),
            R"("invalid args `text` for command `echo_later`: invalid type: integer `7`, expected a string")");
  EXPECT_EQ(run("return window.__bridge.invoke('nothing')" + catch_text), R"("Command nothing not found")");
}

// Large answers take the page extension; the same answers without it travel in the replies.
class WebViewWithoutExtensionTest : public WebViewTest {
  bool with_page_extension() const override { return false; }
};

constexpr char kLargeAnswersArriveWhole[] = R"(
    const answers = await Promise.all([1, 2, 3].map(() => window.__bridge.invoke('large')));
    return answers.every(answer => answer.text === '\u00fc\u20ac '.repeat(100000));)";

TEST_F(WebViewTest, LargeAnswersArriveWhole) {
  ASSERT_GE(std::string("\u00fc\u20ac ").size() * 100'000, kDeliveredAnswerBytes);
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kLargeAnswersArriveWhole), "true");
  EXPECT_EQ(answers_taken_by_page_extension(), taken + 3);
}

// A string answer goes as its own text, which the page takes as it is; one that UTF-8 cannot carry so goes as JSON,
// a stray byte written as the replacement character.
constexpr char kLargeStringAnswersArriveWhole[] = R"(
    const tags = 'say "hi" back\\slash \u00fc\u20ac\u{1F600} {x}\u0001\n'.repeat(20000);
    const answers = await Promise.all(
        ['tags', 'stray', 'nul'].map(which => window.__bridge.invoke('large_string', {which})));
    const xs = 'x'.repeat(300000);
    return [answers[0] === tags, answers[1] === '\ufffd' + xs, answers[2] === '\u0000' + xs];)";

TEST_F(WebViewTest, LargeStringAnswersArriveWhole) {
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kLargeStringAnswersArriveWhole), "[true,true,true]");
  EXPECT_EQ(answers_taken_by_page_extension(), taken + 3);
}

// A string handed ahead is the answer only once the body answers it: an error in its place, or another text of the
// same size, is what the page hears (through the reply: the extension held the other text). Calls at once each get
// their own.
constexpr char kStringsHandedAheadAnswerOnlyOnceTheyStand[] = R"(
    const pieces = ['say "hi" \u00fc ', 'back\\slash ', '{x} ', '\u{1F600} ', 'other '];
    const answers = await Promise.all(pieces.map((piece, i) =>
        window.__bridge.invoke('ahead', {piece, fails: i === 2, changes: i === 4})
            .then(answer => answer === (i === 4 ? piece.repeat(100000).slice(0, -1) + '!' : piece.repeat(100000)),
                  error => error)));
    return answers;)";

TEST_F(WebViewTest, StringsHandedAheadAnswerOnlyOnceTheyStand) {
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kStringsHandedAheadAnswerOnlyOnceTheyStand), R"([true,true,"The tag file could not be written.",true,true])");
  EXPECT_EQ(answers_taken_by_page_extension(), taken + 3);
}

TEST_F(WebViewWithoutExtensionTest, LargeAnswersArriveWhole) {
  const auto taken = answers_taken_by_page_extension();
  EXPECT_EQ(run(kLargeAnswersArriveWhole), "true");
  EXPECT_EQ(run(kLargeStringAnswersArriveWhole), "[true,true,true]");
  EXPECT_EQ(run(kStringsHandedAheadAnswerOnlyOnceTheyStand), R"([true,true,"The tag file could not be written.",true,true])");
  EXPECT_EQ(answers_taken_by_page_extension(), taken);
}

// The first part reaches only the call that asked for it, and before that call's answer.
TEST_F(WebViewTest, AFirstPartComesAheadOfItsAnswer) {
  EXPECT_EQ(run(R"(
      const seen = [];
      const asked = window.__bridge.invoke('in_parts', {}, part => seen.push(part)).then(answer => seen.push(answer));
      const plain = await window.__bridge.invoke('in_parts', {});
      await asked;
      return [seen, plain];)"),
            R"([[{"part":"ü  "},{"whole":true}],{"whole":true}])");
}

// The page's work on a first part (a first screen's pictures) goes before the answer's parse: the answer settles
// only once the promise its taker returned has. The second call is answered after the first, which by then has
// reached the page and waits.
TEST_F(WebViewTest, AnAnswerWaitsForWhatItsFirstPartsTakerDoes) {
  EXPECT_EQ(run(R"(
      const seen = [];
      let release = null;
      const asked = window.__bridge.invoke('in_parts', {}, part => {
        seen.push(part);
        return new Promise(resolve => { release = resolve; });
      }).then(answer => seen.push(answer));
      while (release === null) await new Promise(resolve => setTimeout(resolve, 1));
      await window.__bridge.invoke('in_parts', {});
      seen.push('released');
      release();
      await asked;
      return [typeof seen[0].part, ...seen.slice(1)];)"),
            R"(["string","released",{"whole":true}])");
}

TEST_F(WebViewTest, EventsReachTheListenersWithTheirPayloadIntact) {
  run("window.seen = []; window.__bridge.on('scan-progress', payload => window.seen.push(payload));");
  // Written as the page writes it back: a line separator and non-ASCII text stay raw.
  const std::string payload = "{\"name\":\"</script> \\\"quoted\\\" \u2028 \u00fc\",\"done\":1}";
  view_->events().emit("scan-progress", payload);
  view_->events().emit("asset-move-progress", R"({"other":true})");
  std::string seen;
  iterate_until([&] {
    seen = run("return window.seen;");
    return seen != "[]";
  });
  EXPECT_EQ(seen, "[" + payload + "]");
}

TEST_F(WebViewTest, TheBridgeIsOnlyOnTheAppsPages) {
  EXPECT_EQ(run("return typeof window.__bridge;"), R"("object")");
  EXPECT_EQ(run("return Object.isFrozen(window.__bridge) && delete window.__bridge;"), "false");
  load("about:blank");
  EXPECT_EQ(run("return typeof window.__bridge;"), R"("undefined")");
  EXPECT_EQ(run(R"(
      const message = JSON.stringify({token: '', request: {cmd: 'echo_later', args: {text: 'x'}}});
      return window.webkit.messageHandlers.bridge.postMessage(message).then(() => 'resolved', e => e.message);)"),
            R"("forbidden")");
}

TEST_F(WebViewTest, APageWhoseProcessCrashesIsLoadedAgainOnceAndAnswersAgain) {
  struct Seen {
    int ended = 0;
    int started = 0;
    int finished = 0;
  } seen;
  g_signal_connect(view_->view(), "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     ++static_cast<Seen*>(data)->ended;
                   }),
                   &seen);
  g_signal_connect(view_->view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     if (event == WEBKIT_LOAD_STARTED) ++static_cast<Seen*>(data)->started;
                     if (event == WEBKIT_LOAD_FINISHED) ++static_cast<Seen*>(data)->finished;
                   }),
                   &seen);

  const StandardErrorFile said;
  view_->set_monotonic_time(100 * G_USEC_PER_SEC);
  ASSERT_GE(kill_page_processes(), 1);
  iterate_until([&] { return seen.ended == 1 && seen.finished == 1; });
  // The app's own page, at whichever of its addresses it had reached ("/" or "/home" once its script ran).
  EXPECT_TRUE(std::string_view(webkit_web_view_get_uri(view_->view())).starts_with("app://localhost/"))
      << webkit_web_view_get_uri(view_->view());
  EXPECT_EQ(run("return await window.__bridge.invoke('echo_later', {text: 'back'});"), R"("back")");

  // Ending again a second later, however long the machine took: left as it is, rather than loaded over and over,
  // as the program says when the process has ended.
  view_->set_monotonic_time(101 * G_USEC_PER_SEC);
  ASSERT_GE(kill_page_processes(), 1);
  iterate_until([&] { return seen.ended == 2; });
  const std::string text = said.text();
  const std::string reloaded = "the page is loaded again";
  const std::string left = "it did so just after it was loaded again, so it is left as it is";
  EXPECT_NE(text.find(reloaded), std::string::npos) << text;
  EXPECT_NE(text.find(left, text.find(reloaded)), std::string::npos) << text;
  EXPECT_EQ(seen.started, 1);
  g_signal_handlers_disconnect_by_data(view_->view(), &seen);
}

}  // namespace
}  // namespace zd
