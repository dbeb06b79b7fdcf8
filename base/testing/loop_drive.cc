/*
 * Builds a file-backed disk. make creates a sparse 32 MiB image, formats it with mkfs.ext4 or
 * mkfs.exfat, attaches it to a free loop device through /dev/loop-control and mounts it, natively
 * for ext4 and through mount.exfat-fuse for exFAT. loop_ and old_loop_ let unplug keep the
 * previous device attached until plug_back has taken a new one, so the kernel cannot hand back the
 * same number. move_to shifts a live mount with MS_MOVE. The destructor detaches the mount and
 * releases both devices.
 */
#include "base/testing/loop_drive.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

extern char** environ;

namespace zd::testing {
namespace {

// 32 << 20 = 33,554,432 bytes.
constexpr off_t kImageBytes = 32 << 20;

std::string loop_path(int number) { return "/dev/loop" + std::to_string(number); }

// Runs a tool with its output dropped; true when it ends with status 0.
bool run_tool(std::vector<std::string> words) {
  std::vector<char*> argv;
  // argv points into `words`, which is held by value until waitpid returns, so the pointers stay
  // valid.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Both redirections apply only in the child.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A nonzero exit or death by a signal gives false.
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The image on a free loop device; its number, or -1.
int attach(const std::filesystem::path& image) {
  const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return -1;
  int number = -1;
  // Another process may take the free device first: asked again then.
  for (int attempt = 0; attempt < 16 && number < 0; ++attempt) {
    const int free_number = ::ioctl(control, LOOP_CTL_GET_FREE);
    if (free_number < 0) break;
    const int device = ::open(loop_path(free_number).c_str(), O_RDWR | O_CLOEXEC);
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    loop_config config{};
    // LOOP_CONFIGURE attaches the backing file in one ioctl; the device keeps its own reference,
    // so both descriptors are closed right after.
    config.fd = static_cast<__u32>(backing);
    // A device that cannot be opened or configured counts as a failed try, and a new free number
    // is asked for.
    if (device >= 0 && backing >= 0 && ::ioctl(device, LOOP_CONFIGURE, &config) == 0) number = free_number;
    if (backing >= 0) ::close(backing);
    if (device >= 0) ::close(device);
  }
  ::close(control);
  return number;
}

}  // namespace

std::optional<LoopDrive> LoopDrive::make(const std::filesystem::path& image, const std::filesystem::path& mount_point,
                                         Format format, std::string* refusal, std::string_view uuid) {
  // Writes the reason only when the caller passed somewhere to put it.
  const auto refuse = [&](std::string why) -> std::optional<LoopDrive> {
    if (refusal) *refusal = std::move(why);
    return std::nullopt;
  };
  const int file = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // ftruncate extends the empty file with a hole, so the image costs no disk space until written.
  if (file < 0 || ::ftruncate(file, kImageBytes) != 0) return refuse("cannot make the image: " + std::string(std::strerror(errno)));
  ::close(file);
  // -F lets mkfs.ext4 format a plain file without asking, and -q keeps it quiet.
  std::vector<std::string> mkfs = format == Format::kExt4 ? std::vector<std::string>{"mkfs.ext4", "-q", "-F"}
                                                          : std::vector<std::string>{"mkfs.exfat"};
  // The UUID applies to ext4 alone; it is ignored for exFAT.
  if (format == Format::kExt4 && !uuid.empty()) mkfs.insert(mkfs.end(), {"-U", std::string(uuid)});
  mkfs.push_back(image.native());
  if (!run_tool(mkfs)) return refuse("cannot format the image (" + mkfs.front() + ")");
  std::error_code error;
  // The error is ignored here; a missing folder shows up as a failed mount with its reason.
  std::filesystem::create_directories(mount_point, error);
  LoopDrive drive(image, mount_point, format);
  if (!drive.attach_and_mount(refusal)) return std::nullopt;
  return drive;
}

// The source is left with no loop devices and no mount, so its destructor releases nothing.
LoopDrive::LoopDrive(LoopDrive&& other) noexcept
    : image_(std::move(other.image_)),
      mount_point_(std::move(other.mount_point_)),
      format_(other.format_),
      loop_(std::exchange(other.loop_, -1)),
      old_loop_(std::exchange(other.old_loop_, -1)),
      mounted_(std::exchange(other.mounted_, false)) {}

LoopDrive::~LoopDrive() {
  // Unmounted before the loop devices are released.
  if (mounted_) ::umount2(mount_point_.c_str(), MNT_DETACH);
  release_loop(old_loop_);
  release_loop(loop_);
}

dev_t LoopDrive::device() const {
  struct stat info {};
  // 0 when stat fails. While unplugged it gives the device of the file system holding the empty
  // folder.
  return ::stat(mount_point_.c_str(), &info) == 0 ? info.st_dev : 0;
}

bool LoopDrive::attach_and_mount(std::string* refusal) {
  loop_ = attach(image_);
  if (loop_ < 0) {
    if (refusal) *refusal = "no loop device to be had: " + std::string(std::strerror(errno));
    return false;
  }
  const std::string device = loop_path(loop_);
  // For exFAT, mounted_ is true when the FUSE helper exits with status 0.
  mounted_ = format_ == Format::kExt4
                 ? ::mount(device.c_str(), mount_point_.c_str(), "ext4", 0, nullptr) == 0
                 : run_tool({"mount.exfat-fuse", device, mount_point_.native()});
  if (!mounted_ && refusal) *refusal = "cannot mount " + device;
  return mounted_;
}

// Negative numbers mean no device; LOOP_CLR_FD detaches the backing file from the device.
void LoopDrive::release_loop(int number) {
  if (number < 0) return;
  const int device = ::open(loop_path(number).c_str(), O_RDWR | O_CLOEXEC);
  if (device < 0) return;
  ::ioctl(device, LOOP_CLR_FD, 0);
  ::close(device);
}

bool LoopDrive::unplug() {
  if (!mounted_) return true;
  // Unmounted at once where nothing holds it, so that its file system is written out before it comes back on
  // another device (FUSE's daemon with it); else detached, as a drive pulled out.
  if (::umount2(mount_point_.c_str(), 0) != 0 && ::umount2(mount_point_.c_str(), MNT_DETACH) != 0) return false;
  mounted_ = false;
  // Kept on its device until it is back on another, so that the kernel hands out another number.
  release_loop(old_loop_);
  // Example: on loop 3, unplug releases any older device and keeps 3 as old_loop_. plug_back
  // attaches while 3 is still held, so it gets another number such as 4, and only then releases 3.
  old_loop_ = std::exchange(loop_, -1);
  return true;
}

bool LoopDrive::move_to(const std::filesystem::path& mount_point) {
  std::error_code error;
  std::filesystem::create_directories(mount_point, error);
  // An unmounted drive only gets its new path, and plug_back mounts it there.
  if (mounted_ && ::mount(mount_point_.c_str(), mount_point.c_str(), nullptr, MS_MOVE, nullptr) != 0) return false;
  mount_point_ = mount_point;
  return true;
}

bool LoopDrive::plug_back() {
  // Already mounted: nothing is done and false is returned.
  if (mounted_) return false;
  const bool plugged = attach_and_mount(nullptr);
  // The old device is released whether or not the new mount worked.
  release_loop(std::exchange(old_loop_, -1));
  return plugged;
}

}  // namespace zd::testing
