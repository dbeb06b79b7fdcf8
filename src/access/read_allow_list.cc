#include "access/read_allow_list.h"

#include "util/canonical_path.h"

namespace zd {

bool ReadAllowList::with_paths(const std::function<void(Paths&)>& action) { return paths_.with(action); }

void allow_read(ReadAllowList& list, const std::filesystem::path& path) {
  auto canonical = canonical_path(path);
  if (!canonical) return;
  try {
    list.with_paths([&](ReadAllowList::Paths& paths) { paths.insert(*std::move(canonical)); });
  } catch (...) {
    // A grant never fails: the poisoned list refuses every later check instead.
  }
}

}  // namespace zd
