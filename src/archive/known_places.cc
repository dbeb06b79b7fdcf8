/*
 * Remembers, for each storage folder, its last known place as a one-record journal under the
 * root's places folder, and looks it up by folder name. Both calls hold one process-wide mutex
 * while they find and write journals, so two remembers of one folder cannot both make a new
 * journal.
 */
#include "archive/known_places.h"

#include <mutex>
#include <string>
#include <vector>

#include "util/journal_file.h"

namespace zd::archive {
namespace {

namespace fs = std::filesystem;

// One record per storage folder: its place, three fields. Kept for good, apart from the journals of work under way.
constexpr JournalKind kPlaceJournal{.prefix = ".place-",
                                    .suffix = ".journal",
                                    .magic = "ZDPL1\n",
                                    .fields_per_record = kStoragePlaceFields,
                                    .folder = "places",
                                    .most_records = 1};

std::mutex places_mutex;

}  // namespace

void remember_place(const fs::path& root, const StoragePlace& place) {
  // A place without a folder or a storage id is not remembered.
  if (place.folder.empty() || place.storage_id.empty()) return;
  std::vector<std::string> fields;
  append_place_fields(fields, place);
  const std::lock_guard lock(places_mutex);
  for (const Journal& journal : find_journals(root, kPlaceJournal)) {
    // Journals are matched by the folder, the first field. An equal record is left untouched, so
    // remembering a known place writes nothing. Write failures are ignored.
    if (journal.records.front()[0] != place.folder) continue;
    if (journal.records.front() != fields) (void)rewrite_journal(journal.file, kPlaceJournal, fields);
    return;
  }
  (void)write_journal(root, kPlaceJournal, fields);
}

std::optional<StoragePlace> remembered_place(const fs::path& root, std::string_view folder) {
  const std::lock_guard lock(places_mutex);
  for (const Journal& journal : find_journals(root, kPlaceJournal)) {
    if (journal.records.front()[0] == folder) return place_of_fields(journal.records.front());
  }
  return std::nullopt;
}

}  // namespace zd::archive
