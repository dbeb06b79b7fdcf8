#pragma once

#include <string>
#include <vector>

#include "access/read_allow_list.h"

namespace zd {

// The files of one drag. The web view asks for the dragged data while the drag only hovers, so the paths are
// kept as they come and granted only once the drop happens, at most once; a drag that leaves or is cancelled
// grants nothing.
class DropGrants {
 public:
  explicit DropGrants(ReadAllowList& allow_list) : allow_list_(allow_list) {}

  // The dragged text/uri-list, as URIs in their order: only file: URIs name local files.
  void on_data(const std::vector<std::string>& uris);
  void on_drop();

 private:
  void grant_if_dropped();

  ReadAllowList& allow_list_;
  std::vector<std::string> paths_;
  bool have_data_ = false;
  bool dropped_ = false;
  bool granted_ = false;
};

}  // namespace zd
