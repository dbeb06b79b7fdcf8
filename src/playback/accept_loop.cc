#include "playback/accept_loop.h"

#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "playback/connection_threads.h"
#include "playback/player_format.h"

namespace zd {
namespace {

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
// inherit this thread's mask, so such a signal stays pending on its thread and is never delivered.
void block_broken_pipe_signal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace

void player_accept_loop(FileDescriptor listener) {
  block_broken_pipe_signal();
  // Lives as long as the program: its threads outlive any caller.
  static ConnectionThreads& threads = *new ConnectionThreads;
  for (;;) {
    const int connection = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (connection >= 0) {
      threads.serve(FileDescriptor(connection));
    } else if (!passes_at_once(errno)) {
      // Out of descriptors or memory: retrying at once would only spin.
      std::this_thread::sleep_for(player::kAcceptBackoff);
    }
  }
}

}  // namespace zd
