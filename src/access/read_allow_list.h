#pragma once

#include <filesystem>
#include <functional>
#include <set>

#include "base/poisonable.h"

namespace zd {

// The canonical paths the user picked or dropped in this run. Nothing is ever removed and nothing is stored:
// the list starts empty at every start.
class ReadAllowList {
 public:
  using Paths = std::set<std::filesystem::path>;

  // Runs `action` on the set while holding the lock and returns true. Once a holder failed (an exception
  // left its action) the lock stays poisoned: the exception goes on, and from then on nothing runs and the
  // answer is false, so grants are dropped and every check is refused.
  bool with_paths(const std::function<void(Paths&)>& action);

 private:
  Poisonable<Paths> paths_;
};

// Grants `path`: its canonical form joins the list. A path that cannot be resolved, or a poisoned list, is
// skipped silently.
void allow_read(ReadAllowList& list, const std::filesystem::path& path);

}  // namespace zd
