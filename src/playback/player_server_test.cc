// Each test runs in a process of its own under ctest, so each one starts the player afresh.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "base/testing/temp_dir.h"
#include "playback/connection_io.h"
#include "playback/player.h"
#include "playback/player_listener.h"
#include "playback/player_tokens.h"
#include "playback/raw_client.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::request_raw;
using testing::url_port;

// The program's fixed port. PlayerPort URLs start with this, while PlayerServer tests use the port
// parsed from their URL.
constexpr std::string_view kUrlStart = "http://127.0.0.1:47631/p/";

std::string token_of(const std::string& url) { return url.substr(url.rfind('/') + 1); }

// A minimal HTTP/1.1 GET. Each line in `headers` must end in CRLF, and the final CRLF closes the
// head.
std::string get(std::string_view target, std::string_view headers = {}) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(headers) + "\r\n";
}

// The exact bytes of an answer with no body, as sent for health, errors and refusals; `extra`
// lines go just before the blank line.
std::string short_answer(std::string_view status, std::string_view extra = {}) {
  return "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\nContent-Length: 0\r\nAccept-Ranges: bytes\r\n" +
         std::string(extra) + "\r\n";
}

std::string file_answer(std::string_view status, std::string_view type, std::size_t length,
                        std::string_view extra = {}) {
  // Every type but PDF is expected with a sandbox Content-Security-Policy line, after nosniff and
  // before `extra`.
  const std::string sandbox = type == "application/pdf" ? "" : "Content-Security-Policy: sandbox\r\n";
  return "HTTP/1.1 " + std::string(status) + "\r\nConnection: close\r\nContent-Type: " + std::string(type) +
         "\r\nContent-Length: " + std::to_string(length) + "\r\nAccept-Ranges: bytes\r\n" +
         "X-Content-Type-Options: nosniff\r\n" + sandbox + std::string(extra) + "\r\n";
}

// 0, 1, ..., 255, 0, 1, ...: any misplaced byte shows.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Values cycle through 0 to 250, so a body shifted by any amount that is not a multiple of 251
  // differs.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The player on a free port, so that these tests never meet a running program.
class PlayerServer : public ::testing::Test {
 protected:
  // Port 0 lets the system pick a free port for the player.
  void SetUp() override { ASSERT_TRUE(start_player(0)); }

  // Registers the file and keeps the port from its URL, so later requests reach the port the
  // player really bound; returns only the token.
  std::string serve(const std::filesystem::path& file, std::string_view kind) {
    auto url = player_url(file, kind);
    if (!url) throw std::runtime_error(url.error());
    port_ = url_port(*url);
    return token_of(*url);
  }

  testing::TempDir dir_;
  std::uint16_t port_ = 0;
};

TEST(PlayerPort, APortHeldByAnotherListenerFailsTheStartEvenIfItAnswers204) {
  // Needs a process in which the player never started, or player_url below would not try to bind.
  ASSERT_EQ(PLAYER_TOKENS.load(), nullptr) << "run this test in a process of its own";
  auto stranger = listen_on_loopback(47631);
  ASSERT_TRUE(stranger) << stranger.error();
  // The stranger answers like a healthy server, so the start must fail on the bind itself.
  std::jthread answering([socket = stranger->socket.get()] {
    const int connection = ::accept(socket, nullptr, nullptr);
    if (connection < 0) return;
    testing::send_raw(connection, "HTTP/1.1 204 No Content\r\n\r\n");
    ::close(connection);
  });

  EXPECT_EQ(player_url("/tmp/a.mp4", "video").error(), "The player could not start: Address already in use (os error 98)");
  // A failed start publishes no tokens, so the next player_url tries to start again.
  EXPECT_EQ(PLAYER_TOKENS.load(), nullptr);

  // Once the port is free the next call starts the player.
  ::shutdown(stranger->socket.get(), SHUT_RDWR);
  // Shutting the listener down wakes the blocked accept, so the thread ends and can be joined.
  answering.join();
  // Closing the socket frees the port for the player.
  stranger->socket.reset();
  auto url = player_url("/tmp/a.mp4", "video");
  ASSERT_TRUE(url) << url.error();
  EXPECT_TRUE(url->starts_with(kUrlStart)) << *url;
}

TEST(PlayerPort, ServesOnTheProgramsPortWithANewTokenForEachCall) {
  testing::TempDir dir;
  testing::write_file(dir / "clip.webm", "0123456789");
  auto first = player_url(dir / "clip.webm", "video");
  auto second = player_url(dir / "clip.webm", "video");
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(first->starts_with(kUrlStart)) << *first;
  // Each call gets a token of its own, even for the same file.
  EXPECT_NE(*first, *second);
  for (const std::string& url : {*first, *second}) {
    const std::string token = token_of(url);
    // Tokens are 32 lowercase hex digits, with 4 as the 13th and one of 8, 9, a or b as the 17th.
    EXPECT_THAT(token, ::testing::MatchesRegex("[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}"));
    EXPECT_EQ(request_raw(47631, get("/p/" + token)), file_answer("200 OK", "video/webm", 10) + "0123456789");
  }
  // The health path needs no token and answers 204 with no body.
  EXPECT_EQ(request_raw(47631, get("/health")), short_answer("204 No Content"));

  std::vector<std::string> thread_names;
  // Each thread's name is read from its comm file, which ends in a newline, hence "playback\n".
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    thread_names.push_back(zd::testing::read_file(task.path() / "comm"));
  }
  EXPECT_THAT(thread_names, ::testing::Contains("playback\n"));
}

TEST_F(PlayerServer, AnswersEachRawRequestExactly) {
  const std::string body = pattern(1000);
  testing::write_file(dir_ / "clip.mp4", body);
  testing::write_file(dir_ / "empty.txt", "");
  const std::string file = "/p/" + serve(dir_ / "clip.mp4", "video");
  const std::string empty = "/p/" + serve(dir_ / "empty.txt", "document");
  const std::string not_found = short_answer("404 Not found");
  // The 416 names the file's size in Content-Range, here 1000.
  const std::string unsatisfiable = short_answer("416 Range not satisfiable", "Content-Range: bytes */1000\r\n");

  // The cases cover any method on the health path; unknown targets, a query string, a token whose
  // first digit is an uppercase F, and a bare blank line; open, capped, one-byte and unsatisfiable
  // ranges; HEAD, which answers 200 with the full length and no body even with a range; refused
  // methods, lowercase "get" among them; and the empty file, which answers 200 with length 0 even
  // for PUT and for a range.
  const std::pair<std::string, std::string> cases[] = {
      {get("/health"), short_answer("204 No Content")},
      {"POST /health HTTP/1.1\r\nContent-Length: 0\r\n\r\n", short_answer("204 No Content")},
      {get("/"), not_found},
      {get("/p/"), not_found},
      {get("/p/xyz"), not_found},
      {get(file + "?t=1"), not_found},
      {get("/p/0123456789abcdef0123456789abcdef"), not_found},
      {get("/p/" + std::string(file.substr(3)).replace(0, 1, "F")), not_found},
      {"\r\n\r\n", not_found},
      {get(file), file_answer("200 OK", "video/mp4", 1000) + body},
      {get(file, "Range: bytes=0-\r\n"),
       file_answer("206 Partial Content", "video/mp4", 1000, "Content-Range: bytes 0-999/1000\r\n") + body},
      {get(file, "range: bytes=990-5000\r\n"),
       file_answer("206 Partial Content", "video/mp4", 10, "Content-Range: bytes 990-999/1000\r\n") + body.substr(990)},
      {get(file, "RANGE:bytes=5-5\r\n"),
       file_answer("206 Partial Content", "video/mp4", 1, "Content-Range: bytes 5-5/1000\r\n") + body.substr(5, 1)},
      {get(file, "Range: bytes=1000-\r\n"), unsatisfiable},
      {get(file, "Range: bytes=-100\r\n"), unsatisfiable},
      {get(file, "Range: bytes=5-2\r\n"), unsatisfiable},
      {get(file, "Range: bytes=0-1,5-6\r\n"), unsatisfiable},
      {"HEAD " + file + " HTTP/1.1\r\n\r\n", file_answer("200 OK", "video/mp4", 1000)},
      {"HEAD " + file + " HTTP/1.1\r\nRange: bytes=0-9\r\n\r\n", file_answer("200 OK", "video/mp4", 1000)},
      {"PUT " + file + " HTTP/1.1\r\n\r\n", short_answer("405 Method not allowed")},
      {"get " + file + " HTTP/1.1\r\n\r\n", short_answer("405 Method not allowed")},
      {"PUT " + empty + " HTTP/1.1\r\n\r\n", file_answer("200 OK", "text/plain; charset=utf-8", 0)},
      {get(empty, "Range: bytes=0-\r\n"), file_answer("200 OK", "text/plain; charset=utf-8", 0)},
  };
  // Each answer is compared whole, head and body, so one extra or missing byte fails the case, and
  // the request is printed.
  for (const auto& [request, answer] : cases) EXPECT_EQ(request_raw(port_, request), answer) << request;
}

// Only the types of the asset's kind are served, and a PDF or a picture only when its bytes say so; anything else goes
// out as bytes, never as a page.
TEST_F(PlayerServer, ServesOnlyTheTypesOfTheAssetsKind) {
  const std::string page = "<script>alert(1)</script>";
  testing::write_file(dir_ / "page.html", page);
  testing::write_file(dir_ / "page.pdf", page);
  // The signature followed by a version is enough to pass the first-bytes check.
  testing::write_file(dir_ / "real.pdf", "%PDF-1.7");
  const std::string octets = "application/octet-stream";
  // page.html asked as a pdf or an image is off its kind. page.pdf has the pdf kind and extension
  // but lacks the first bytes. real.pdf asked as a document is refused because application/pdf is
  // not a document type.
  const std::tuple<std::string, std::string_view, std::string> cases[] = {
      {"page.html", "pdf", octets},
      {"page.html", "image", octets},
      {"page.pdf", "pdf", octets},
      {"real.pdf", "pdf", "application/pdf"},
      {"real.pdf", "document", octets},
      {"page.html", "document", "text/html; charset=utf-8"},
  };
  for (const auto& [name, kind, type] : cases) {
    const std::string body = testing::read_file(dir_ / name);
    EXPECT_EQ(request_raw(port_, get("/p/" + serve(dir_ / name, kind))), file_answer("200 OK", type, body.size()) + body)
        << name << " as " << kind;
  }
}

TEST_F(PlayerServer, ARangeAcrossSeveralPiecesComesWhole) {
  // 300000 bytes is more than four 64 KiB pieces, so the whole file below also crosses piece
  // boundaries.
  const std::string body = pattern(300'000);
  testing::write_file(dir_ / "song.mp3", body);
  const std::string file = "/p/" + serve(dir_ / "song.mp3", "audio");
  // The range is 200000 - 65535 + 1 = 134466 bytes, which go out in pieces of 65536 + 65536 + 3394
  // counted from its start.
  EXPECT_EQ(request_raw(port_, get(file, "Range: bytes=65535-200000\r\n")),
            file_answer("206 Partial Content", "audio/mpeg", 134466, "Content-Range: bytes 65535-200000/300000\r\n") +
                body.substr(65535, 134466));
  EXPECT_EQ(request_raw(port_, get(file)), file_answer("200 OK", "audio/mpeg", 300'000) + body);
}

TEST_F(PlayerServer, AHeadCutAt8KiBOrByThePeersEndIsAnsweredAsFarAsItWasRead) {
  const std::uint16_t port = url_port(*player_url(dir_ / "x", "video"));
  std::string request = "GET /health HTTP/1.1\r\nX-Padding: ";
  // Exactly 8192 bytes with no blank line: the player stops at the head limit and answers what it
  // read, still a health request.
  request.resize(8192, 'a');
  EXPECT_EQ(request_raw(port, request), short_answer("204 No Content"));

  const auto cut = testing::connect_to_loopback(port);
  // Half a request line, then the write side closed: the player sees the peer's end and answers
  // the partial head.
  testing::send_raw(cut.get(), "GET /health");
  ::shutdown(cut.get(), SHUT_WR);
  EXPECT_EQ(testing::receive_all(cut.get()), short_answer("204 No Content"));
}

TEST_F(PlayerServer, ARemovedFileIsNotFoundUntilItIsMadeAgainAsARegularFile) {
  testing::write_file(dir_ / "page.html", "<p>one</p>");
  const std::string request = get("/p/" + serve(dir_ / "page.html", "document"));
  // The token stays registered after the removal; the test expects the path to be looked up again
  // on each request.
  std::filesystem::remove(dir_ / "page.html");
  EXPECT_EQ(request_raw(port_, request), short_answer("404 Not found"));
  // A FIFO in its place is not waited on, nor is a folder read.
  ASSERT_EQ(::mkfifo((dir_ / "page.html").c_str(), 0600), 0);
  EXPECT_EQ(request_raw(port_, request), short_answer("404 Not found"));
  std::filesystem::remove(dir_ / "page.html");
  std::filesystem::create_directory(dir_ / "page.html");
  EXPECT_EQ(request_raw(port_, request), short_answer("404 Not found"));
  std::filesystem::remove(dir_ / "page.html");
  // A new regular file at the path is served under the old token with its new bytes.
  testing::write_file(dir_ / "page.html", "<p>two</p>");
  EXPECT_EQ(request_raw(port_, request), file_answer("200 OK", "text/html; charset=utf-8", 10) + "<p>two</p>");
}

// The drops of clients too slow, counted as the player tells them.
class Drops {
 public:
  Drops() = default;
  Drops(const Drops&) = delete;
  Drops& operator=(const Drops&) = delete;
  // Restores the default waits and clears the callback, so nothing later calls into a destroyed
  // Drops.
  ~Drops() { set_client_waits_for_tests({}); }

  // The waits from now on; each drop counted.
  void wait(ClientWaits waits) {
    // Called on the player thread that drops the client, hence the lock and the notify.
    set_client_waits_for_tests(waits, [this] {
      const std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    });
  }
  // Until `count` clients were dropped: not a measure of speed, a bound on a player that would hold them for ever.
  bool reached(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 2min, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// One deadline for the head: a client that sends a byte every tenth of it is dropped as a silent one is, before it
// runs out of bytes to send.
TEST_F(PlayerServer, ASilentOrTricklingClientIsDroppedWithoutAnswerAtTheHeadsDeadline) {
  Drops drops;
  // A one-second head wait. At one byte per 100 ms, the trickler needs several seconds for its
  // text, so `ran_out` stays false only if the player cuts it off first.
  drops.wait({.head = 1s});
  const std::uint16_t port = url_port(*player_url(dir_ / "x", "video"));
  const auto silent = testing::connect_to_loopback(port, 30s);
  const auto partial = testing::connect_to_loopback(port, 30s);
  const auto trickling = testing::connect_to_loopback(port, 30s);
  // A request line without the blank line: a head that started but never ends.
  testing::send_raw(partial.get(), "GET /health HTTP/1.1\r\n");
  std::atomic<bool> ran_out = false;
  std::jthread trickle([&](std::stop_token stop) {
    for (const char byte : std::string_view("GET /health HTTP/1.1\r\nX-Padding: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")) {
      // Once the player has shut the connection, sends soon fail and the loop stops before setting
      // `ran_out`.
      if (stop.stop_requested() || ::send(trickling.get(), &byte, 1, MSG_NOSIGNAL) != 1) return;
      std::this_thread::sleep_for(100ms);
    }
    ran_out = true;
  });
  // Empty reads: each of the three is closed with no answer at all.
  EXPECT_EQ(testing::receive_all(silent.get()), "");
  EXPECT_EQ(testing::receive_all(partial.get()), "");
  EXPECT_EQ(testing::receive_all(trickling.get()), "");
  // Three drops were told through the callback, one for each client.
  EXPECT_TRUE(drops.reached(3));
  trickle.request_stop();
  trickle.join();
  EXPECT_FALSE(ran_out) << "the trickling client held the thread past the head's deadline";
}

// Connections that send nothing hold every slot: a new request takes the place of the oldest of them, which is
// closed without an answer, and the thread that answered it takes the next ones.
TEST_F(PlayerServer, ANewRequestTakesThePlaceOfAConnectionStillSendingItsHead) {
  testing::write_file(dir_ / "clip.webm", "0123456789");
  const std::string request = get("/p/" + serve(dir_ / "clip.webm", "video"));
  std::vector<FileDescriptor> silent;
  // 64 connections that send nothing take every slot, each thread waiting on a head.
  for (int i = 0; i < 64; ++i) silent.push_back(testing::connect_to_loopback(port_, 30s));
  // The first request drops the oldest silent connection and takes its thread; that thread, once
  // waiting again, is handed the next requests.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(request_raw(port_, request), file_answer("200 OK", "video/webm", 10) + "0123456789") << i;
  // The first connected was accepted first, so it is the one closed unanswered.
  EXPECT_EQ(testing::receive_all(silent.front().get()), "");
}

// Clients that stopped reading a large file hold every slot: a new request takes the place of the one that went
// longest without taking a whole piece, and the next ones likewise.
TEST_F(PlayerServer, ANewRequestTakesThePlaceOfTheSlowestReader) {
  {
    FILE* file = std::fopen((dir_ / "big.mov").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 64 MiB sized with ftruncate, far more than the socket buffers hold, so a client that never
    // reads leaves its thread waiting to send.
    ASSERT_EQ(::ftruncate(::fileno(file), 64 << 20), 0);
    std::fclose(file);
  }
  const std::string request = get("/p/" + serve(dir_ / "big.mov", "video"));
  std::vector<FileDescriptor> stalled;
  for (int i = 0; i < 64; ++i) {
    stalled.push_back(testing::connect_to_loopback(port_));
    testing::send_raw(stalled.back().get(), request);
    // Its first bytes show that its thread is answering.
    char first[16];
    // MSG_WAITALL waits for 16 body bytes, which shows that the slot's thread has reached the
    // answer.
    ASSERT_GT(::recv(stalled.back().get(), first, sizeof first, MSG_WAITALL), 0) << i;
  }
  // Every slot is answering, so each health request must take the place of a stalled reader; three
  // in a row show that the freed threads go on serving.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(request_raw(port_, get("/health")), short_answer("204 No Content")) << i;
}

// CPU time of the whole process, user plus system, across all its threads.
double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

TEST_F(PlayerServer, OutOfDescriptorsTheAcceptLoopWaitsInsteadOfSpinning) {
  const std::uint16_t port = url_port(*player_url(dir_ / "x", "video"));
  // The player's threads are under way before descriptors run out (the sanitizers need some as threads start).
  ASSERT_EQ(request_raw(port, get("/health")), short_answer("204 No Content"));
  // Opened before the limit drops, so the client holds its descriptor when none are left.
  FileDescriptor client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit lowered = limit;
  // With the limit one above the client's descriptor, no higher number can open, and the dups
  // below take every lower free one.
  lowered.rlim_cur = static_cast<rlim_t>(client.get() + 1);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::vector<FileDescriptor> holes;  // every free descriptor number taken, so that accept has none
  for (int fd; (fd = ::dup(client.get())) >= 0;) holes.emplace_back(fd);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The connect completes in the listen backlog without an accept, and the player's accept then
  // fails for lack of a descriptor.
  ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Measured over one second: with the 50 ms back-off the loop wakes about 20 times.
  const double before = cpu_seconds();
  std::this_thread::sleep_for(1s);
  // Spinning on the failing accept would take a good part of a processor.
  EXPECT_LT(cpu_seconds() - before, 0.1);

  // With descriptors freed and the limit restored, the pending accept succeeds and the waiting
  // client is served.
  holes.clear();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  testing::send_raw(client.get(), get("/health"));
  EXPECT_EQ(testing::receive_all(client.get()), short_answer("204 No Content"));
}

// A client that stops reading is dropped once the send wait is over (made none here): what was in flight still
// arrives, then the end, far less than the file.
TEST_F(PlayerServer, AClientThatStopsReadingIsDroppedAtTheSendWait) {
  // Checks the default before this test changes it.
  EXPECT_EQ(ClientWaits().send, 30s);
  Drops drops;
  // A zero send wait: as soon as a send finds the buffers full, poll returns nothing at once and
  // the client is dropped.
  drops.wait({.send = 0ms});
  constexpr std::size_t kSize = 64 << 20;
  {
    FILE* file = std::fopen((dir_ / "big.mov").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(file), kSize), 0);
    std::fclose(file);
  }
  const std::string request = get("/p/" + serve(dir_ / "big.mov", "video"));
  FileDescriptor reader(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int small = 4096;
  ::setsockopt(reader.get(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port_);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(reader.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  testing::send_raw(reader.get(), request);
  // The drop is told while the client has read nothing yet.
  ASSERT_TRUE(drops.reached(1));
  const std::string received = testing::receive_all(reader.get());
  EXPECT_TRUE(received.starts_with(file_answer("200 OK", "video/quicktime", kSize)));
  // Half the file is a loose bound: the buffers hold far less, and the test only shows that the
  // body stopped.
  EXPECT_LT(received.size(), kSize / 2);
}

TEST_F(PlayerServer, CurlIsServedLikeABrowser) {
  testing::write_file(dir_ / "note.txt", "Hello, player!");
  const std::string url =
      "http://127.0.0.1:" + std::to_string(url_port(*player_url(dir_ / "x", "video"))) + "/p/" + serve(dir_ / "note.txt", "document");
  // Runs a shell command, returns its output and fails the test if the command exits non-zero.
  const auto run = [](const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
  };
  // "-r 7-12" asks for bytes 7 through 12, which in "Hello, player!" are "player".
  EXPECT_EQ(run("curl -sS --fail -r 7-12 '" + url + "'"), "player");
  EXPECT_EQ(run("curl -sS --fail '" + url + "'"), "Hello, player!");
  // "-I" sends HEAD and prints the received head, which must match the player's bytes, CRLFs
  // included.
  EXPECT_EQ(run("curl -sS -I '" + url + "'"), file_answer("200 OK", "text/plain; charset=utf-8", 14));
  // A range from 20 is past the 14-byte file, so the player answers 416; without --fail, curl
  // still exits 0.
  EXPECT_EQ(run("curl -sS -o /dev/null -w '%{http_code}' -r 20- '" + url + "'"), "416");
}

}  // namespace
}  // namespace zd
