#include "shell/drive_watch.h"

namespace zd {

DriveWatch::DriveWatch(EventSink& events) : monitor_(g_unix_mount_monitor_get()) {
  handler_ = g_signal_connect(monitor_, "mounts-changed", G_CALLBACK(+[](GUnixMountMonitor*, gpointer sink) {
                                static_cast<EventSink*>(sink)->emit(kDrivesChangedEvent, "{}");
                              }),
                              &events);
}

DriveWatch::~DriveWatch() {
  g_signal_handler_disconnect(monitor_, handler_);
  g_object_unref(monitor_);
}

}  // namespace zd
