#pragma once

#include "access/read_allow_list.h"

namespace zd::testing {

// A copy of what the list holds now, for tests that check what was granted.
inline ReadAllowList::Paths granted(ReadAllowList& list) {
  ReadAllowList::Paths copy;
  list.with_paths([&](ReadAllowList::Paths& paths) { copy = paths; });
  return copy;
}

}  // namespace zd::testing
