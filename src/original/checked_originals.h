#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "util/id_set.h"

namespace zd::original {

// The assets whose package folders a listing found holding no legacy plain copy: nothing this program does puts one
// back (sealing writes the encrypted pair, restore migrates at once), so later listings skip them and look only at
// assets they have not checked yet. One asset id a line in the Archive root. Only a check adds an id;
// anything in doubt (no file, an unreadable one, a failed migration) leaves the asset to be checked again. Read and
// written under ORIGINAL_LOCK.
inline constexpr std::string_view kCheckedOriginalsFileName = "checked-originals.txt";
// A longer file is none of the program's (a million ids take 37 MB): every asset is checked again.
inline constexpr std::size_t kCheckedOriginalsMaxBytes = 64u << 20;
// Nor is one of more ids than this (far fewer ids than the bound above lets in, when they are short), or of a line
// that is no asset id (an empty one included): each id not in the UUID form is kept as text.
inline constexpr std::size_t kCheckedOriginalsMaxIds = 2'000'000;

class CheckedOriginals {
 public:
  // The ids of the file; none when it is missing, unreadable, a link or none of the program's. The process keeps what
  // it last read or wrote, and reads the file again only when its stamp moved since: a change made from outside is
  // read, and what is kept only ever spares a read.
  explicit CheckedOriginals(const std::filesystem::path& root);

  bool contains(std::string_view asset_id) const { return ids_->contains(asset_id); }
  std::size_t size() const { return ids_->size(); }

 private:
  std::shared_ptr<const IdSet> ids_;
};

// Replaces the file with `ids`, unflushed; a failure is swallowed, and the next listing checks those assets again.
void write_checked_originals(const std::filesystem::path& root, std::span<const std::string_view> ids);

// Removes the temporary file of a write of the file a kill cut off. Only where no listing can be running (at start).
void remove_interrupted_checked_originals_writes(const std::filesystem::path& root);

// Takes the asset out of the file, when it is there, so that the next listing checks it again; flushed before it
// answers.
void uncheck_original(const std::filesystem::path& root, std::string_view asset_id);

}  // namespace zd::original
