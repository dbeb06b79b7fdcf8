#include "archive/leased_mapping.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/file_descriptor.h"
#include "base/huge_pages.h"

namespace zd::archive {
namespace {

// The mappings alive, where the signal handler can find them without taking a lock or allocating. A slot is kFree,
// kBusy while one party (the owner making or ending it, or the handler copying it) works on it, kLeased while its
// file is mapped under the lease, or kCopied once the handler swapped in a private copy and gave the lease up.
enum SlotState : int { kFree, kBusy, kLeased, kCopied };

struct Slot {
  std::atomic<int> state{kFree};
  int fd = -1;
  char* data = nullptr;
  std::size_t size = 0;
};

constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> slots;

struct sigaction earlier_action {};

// Copies the mapped bytes into private memory, moves that memory over the mapping in one step, so that a reader
// anywhere sees the same bytes throughout, and closes the file, which lets the writer go on. Only calls that are
// safe in a signal handler.
void copy_out(Slot& slot) {
  void* copy = ::mmap(nullptr, slot.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy != MAP_FAILED) {
    advise_huge_pages(copy, slot.size);
    std::memcpy(copy, slot.data, slot.size);
    ::mprotect(copy, slot.size, PROT_READ);
    if (::mremap(copy, slot.size, slot.size, MREMAP_MAYMOVE | MREMAP_FIXED, slot.data) == MAP_FAILED) {
      ::munmap(copy, slot.size);
    }
  }
  ::close(slot.fd);
}

// Every lease being broken: the kernel then reports the lease as one to give up. Looks at them all, since signals
// of several breaks at once may arrive as one.
void copy_out_broken_leases() {
  for (Slot& slot : slots) {
    if (slot.state.load() != kLeased || ::fcntl(slot.fd, F_GETLEASE) == F_RDLCK) continue;
    int leased = kLeased;
    if (!slot.state.compare_exchange_strong(leased, kBusy)) continue;
    copy_out(slot);
    slot.state.store(kCopied);
  }
}

void on_lease_break(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  copy_out_broken_leases();
  errno = saved_errno;
  if ((earlier_action.sa_flags & SA_SIGINFO) != 0) {
    earlier_action.sa_sigaction(signal, info, context);
  } else if (earlier_action.sa_handler != SIG_DFL && earlier_action.sa_handler != SIG_IGN) {
    earlier_action.sa_handler(signal);
  }
}

// A lease break is told by SIGIO, whose default would end the process: false when the handler could not be set. A
// handler set before ours still gets every signal.
bool handle_lease_breaks() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_sigaction = on_lease_break;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&action.sa_mask);
    return ::sigaction(SIGIO, &action, &earlier_action) == 0;
  }();
  return installed;
}

// File systems whose every change passes through this kernel, which breaks the lease first. A network or user-space
// file system (NFS, SMB, FUSE) or an overlay can change the file underneath, where a lease taken here sees nothing.
bool changes_pass_through_this_kernel(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

std::size_t claim_slot() {
  for (std::size_t at = 0; at < kSlots; ++at) {
    int free = kFree;
    if (slots[at].state.compare_exchange_strong(free, kBusy)) return at;
  }
  return kSlots;
}

}  // namespace

std::shared_ptr<const LeasedMapping> LeasedMapping::map(const std::filesystem::path& path) {
  if (!handle_lease_breaks()) return nullptr;
  const std::size_t at = claim_slot();
  if (at == kSlots) return nullptr;
  Slot& slot = slots[at];
  const auto give_up = [&slot] {
    slot.state.store(kFree);
    return nullptr;
  };

  // The lease comes first: once it is held, nobody has the file open to write, so its size and bytes stand still.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.valid() || !changes_pass_through_this_kernel(file.get()) || ::fcntl(file.get(), F_SETLEASE, F_RDLCK) != 0) {
    return give_up();
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return give_up();
  const auto size = static_cast<std::size_t>(info.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.get(), 0);
  if (data == MAP_FAILED) return give_up();
  // Pages not yet cached are read in 2 MiB at a time; a cached file written in 2 MiB blocks is mapped that way too.
  advise_huge_pages(data, size);

  slot.fd = file.release();
  slot.data = static_cast<char*>(data);
  slot.size = size;
  slot.state.store(kLeased);
  // A break that came before the slot was leased found nothing to copy: it is served now.
  copy_out_broken_leases();
  return std::shared_ptr<const LeasedMapping>(new LeasedMapping(at, slot.data, size));
}

void LeasedMapping::let_go_of_pages_before(std::size_t offset) const {
  constexpr std::size_t kStep = 4 << 20;
  const std::size_t from = let_go_.load();
  const std::size_t to = std::min(offset, size_) / kStep * kStep;
  if (to <= from) return;
  Slot& slot = slots[slot_];
  int leased = kLeased;
  if (!slot.state.compare_exchange_strong(leased, kBusy)) return;
  ::madvise(slot.data + from, to - from, MADV_DONTNEED);
  let_go_.store(to);
  slot.state.store(kLeased);
  // A break while the slot was busy found nothing to copy: it is served now.
  copy_out_broken_leases();
}

LeasedMapping::~LeasedMapping() {
  Slot& slot = slots[slot_];
  int leased = kLeased;
  if (slot.state.compare_exchange_strong(leased, kBusy)) {
    ::close(slot.fd);
  } else {
    // A copy under way on another thread ends soon; after it the file is closed already.
    while (slot.state.load() == kBusy) ::sched_yield();
  }
  ::munmap(slot.data, slot.size);
  slot.state.store(kFree);
}

}  // namespace zd::archive
