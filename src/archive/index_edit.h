#pragma once

#include <filesystem>
#include <mutex>
#include <type_traits>
#include <utility>

#include "archive/index_file.h"
#include "base/result.h"

namespace zd::archive {

// What an edit of the catalogue answers, and whether it changed the catalogue (an edit that answers a record it found
// saves nothing).
template <class T>
struct Edited {
  using Answer = T;
  T answer;
  bool changed = true;
};

// One read-modify-write of index.json: INDEX_LOCK, load_index, `edit` (which checks and changes the catalogue in
// memory, or refuses), save_index when it changed anything, then the lock goes. A refusal or a failed save answers
// its text and index.json keeps its content.
template <class Edit, class Answer = typename std::invoke_result_t<Edit&, ArchiveIndex&>::value_type::Answer>
Result<Answer> edit_index(const std::filesystem::path& root, Edit&& edit) {
  std::lock_guard lock(INDEX_LOCK);
  auto index = load_index(root);
  if (!index) return fail(std::move(index.error()));
  auto edited = edit(*index);
  if (!edited) return fail(std::move(edited.error()));
  if (edited->changed) {
    if (auto saved = save_index(root, *index); !saved) return fail(std::move(saved.error()));
  }
  return std::move(edited->answer);
}

}  // namespace zd::archive
