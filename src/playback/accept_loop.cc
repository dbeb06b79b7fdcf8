#include "playback/accept_loop.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include "playback/player_format.h"
#include "playback/serve_request.h"

namespace zd {
namespace {

std::atomic<int> serving{0};

// Errors of one connection, or an interruption: the next accept may well succeed.
bool passes_at_once(int error) {
  switch (error) {
    case EINTR:
    case EAGAIN:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH: return true;
    default: return false;
  }
}

// A client that went away makes a send raise SIGPIPE, which would end the program; the connection threads
// inherit this thread's mask, and a signal left pending on a thread is dropped when the thread ends.
void block_broken_pipe_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void serve_on_own_thread(FileDescriptor connection) {
  if (serving.fetch_add(1) >= player::kMaxConnections) {
    serving.fetch_sub(1);
    return;
  }
  try {
    std::thread([connection = std::move(connection)]() mutable {
      try {
        serve_player_request(std::move(connection));
      } catch (...) {
        // Out of memory for one request: that connection is dropped, the program goes on.
      }
      serving.fetch_sub(1);
    }).detach();
  } catch (const std::exception&) {
    // No thread for it: the connection went with the closure and is closed.
    serving.fetch_sub(1);
  }
}

}  // namespace

void player_accept_loop(FileDescriptor listener) {
  block_broken_pipe_signal();
  for (;;) {
    const int connection = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
      serve_on_own_thread(FileDescriptor(connection));
    } else if (!passes_at_once(errno)) {
      // Out of descriptors or memory: retrying at once would only spin.
      std::this_thread::sleep_for(player::kAcceptBackoff);
    }
  }
}

}  // namespace zd
