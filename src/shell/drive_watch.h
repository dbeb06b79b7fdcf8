#pragma once

#include <gio/gunixmounts.h>

#include "platform/event_sink.h"

namespace zd {

// The event the pages hear when a drive is mounted or unmounted anywhere on the system; they then read the
// Archives' drive flags again.
inline constexpr char kDrivesChangedEvent[] = "drives-changed";

// Tells the pages through `events` of every change to the system's mounts, for as long as it lives. GIO's mount
// monitor sees every mount, also those its volume monitor hides (a drive mounted under /mnt or in a folder of
// one's own). Made and ended on the GTK thread.
class DriveWatch {
 public:
  explicit DriveWatch(EventSink& events);
  ~DriveWatch();
  DriveWatch(const DriveWatch&) = delete;
  DriveWatch& operator=(const DriveWatch&) = delete;

 private:
  GUnixMountMonitor* monitor_;
  gulong handler_;
};

}  // namespace zd
