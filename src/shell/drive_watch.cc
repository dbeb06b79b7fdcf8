/*
 * Connects to GIO's shared mount monitor, so each mounts-changed signal emits the drives-changed
 * event with an empty JSON object and then runs the callback.
 */
#include "shell/drive_watch.h"

#include <utility>

namespace zd {

DriveWatch::DriveWatch(EventSink& events, std::function<void()> changed)
    : events_(events), changed_(std::move(changed)), monitor_(g_unix_mount_monitor_get()) {
  handler_ = g_signal_connect(monitor_, "mounts-changed", G_CALLBACK(+[](GUnixMountMonitor*, gpointer self) {
                                auto* watch = static_cast<DriveWatch*>(self);
                                watch->events_.emit(kDrivesChangedEvent, "{}");
                                watch->changed_();
                              }),
                              this);
}

// Disconnecting before dropping the reference keeps the monitor from calling into a destroyed
// DriveWatch.
DriveWatch::~DriveWatch() {
  g_signal_handler_disconnect(monitor_, handler_);
  g_object_unref(monitor_);
}

}  // namespace zd
