#pragma once

#include <string>
#include <vector>

#include "access/read_allow_list.h"
#include "platform/event_sink.h"

namespace zd {

// The files of one drag. The web view asks for the dragged data while the drag only hovers, so the paths are
// kept as they come and granted only once the drop happens, at most once; a drag that leaves or is cancelled
// grants nothing. The pages hear "zd-drag-enter" {count} when files hover over the view, "zd-drag-leave"
// when they leave it, and "zd-drag-drop" {paths} once the dropped files are granted.
class DropGrants {
 public:
  DropGrants(ReadAllowList& allow_list, EventSink& events) : allow_list_(allow_list), events_(events) {}

  // The dragged text/uri-list, as URIs in their order: only file: URIs name local files.
  void on_data(const std::vector<std::string>& uris);
  void on_motion();
  // The drag left the view; the window system also says so just before a drop, so call this once that drop
  // could have come.
  void on_leave();
  void on_drop();

 private:
  void announce_if_ready();
  void grant_if_dropped();

  ReadAllowList& allow_list_;
  EventSink& events_;
  std::vector<std::string> paths_;
  bool have_data_ = false;
  bool inside_ = false;
  bool announced_ = false;
  bool dropped_ = false;
  bool granted_ = false;
};

}  // namespace zd
