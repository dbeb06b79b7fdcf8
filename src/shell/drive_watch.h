#pragma once

#include <gio/gunixmounts.h>

#include <functional>

#include "platform/event_sink.h"

namespace zd {

// The event the pages hear when a drive is mounted or unmounted anywhere on the system; they then read the
// Archives' drive flags again.
inline constexpr char kDrivesChangedEvent[] = "drives-changed";

// Tells the pages through `events` of every change to the system's mounts, and runs `changed` (on the GTK thread),
// for as long as it lives. GIO's mount monitor sees every mount, also those its volume monitor hides (a drive mounted
// under /mnt or in a folder of one's own). Made and ended on the GTK thread.
class DriveWatch {
 public:
  DriveWatch(EventSink& events, std::function<void()> changed);
  ~DriveWatch();
  DriveWatch(const DriveWatch&) = delete;
  DriveWatch& operator=(const DriveWatch&) = delete;

 private:
  EventSink& events_;
  std::function<void()> changed_;
  GUnixMountMonitor* monitor_;
  gulong handler_;
};

}  // namespace zd
