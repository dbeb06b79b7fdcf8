#include "base/testing/held_calls.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <future>
#include <thread>

namespace zd::testing {
namespace {

// A filter on the calling thread alone that hands every call of that number to a listener, whose descriptor it
// answers; -errno when refused.
int hand_calls_to_listener(long call) {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  const sock_fprog program{.len = sizeof filter / sizeof filter[0], .filter = filter};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -errno;
  const long listener = ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program);
  return listener < 0 ? -errno : static_cast<int>(listener);
}

}  // namespace

std::string run_with_calls_held(long call, const std::function<void(const SystemCallArguments&)>& before,
                                const std::function<void()>& work) {
  std::promise<int> listener_made;
  std::thread worker([&] {
    const int listener = hand_calls_to_listener(call);
    listener_made.set_value(listener);
    if (listener >= 0) work();
  });
  const int listener = listener_made.get_future().get();
  if (listener < 0) {
    worker.join();
    return std::string("no seccomp notification here: ") + std::strerror(-listener);
  }
  // Until the worker is gone, and with it the filter: the listener then hangs up.
  while (true) {
    pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
    if (::poll(&waiting, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((waiting.revents & POLLIN) == 0) break;
    seccomp_notif held{};
    // ENOENT: the call went away before it was read (the thread was interrupted).
    if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &held) != 0) continue;
    SystemCallArguments arguments{};
    std::memcpy(arguments.data(), held.data.args, sizeof held.data.args);
    before(arguments);
    seccomp_notif_resp answer{};
    answer.id = held.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer);
  }
  worker.join();
  ::close(listener);
  return {};
}

}  // namespace zd::testing
