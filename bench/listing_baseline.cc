/*
 * Gives benchmarks one locked index load plus its JSON answer, optionally followed by a callback
 * on the loaded catalogue.
 */
#include "listing_baseline.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "archive/index_file.h"
#include "archive/record_writer.h"

namespace zd::bench {

Status load_index_and_answer(const std::filesystem::path& root,
                             const std::function<void(const archive::ArchiveIndex&)>& also) {
  std::string answer;
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  if (!index) return fail(std::move(index.error()));
  answer = archive::answer_json(*index);
  // Keeps the unused answer from being optimised away, so building it stays inside the timed work.
  benchmark::DoNotOptimize(answer);
  // Runs while INDEX_LOCK is still held.
  if (also) also(*index);
  return {};
}

}  // namespace zd::bench
