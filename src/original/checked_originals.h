#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zd::original {

// The assets whose package folders a listing found holding no legacy plain copy: nothing this program does puts one
// back (sealing writes the encrypted pair, restore migrates at once), so later listings skip them and look only at
// assets they have not checked yet. One asset id a line in the Archive root. Only a check adds an id;
// anything in doubt (no file, an unreadable one, a failed migration) leaves the asset to be checked again. Read and
// written under ORIGINAL_LOCK.
inline constexpr std::string_view kCheckedOriginalsFileName = "checked-originals.txt";

class CheckedOriginals {
 public:
  // The ids of the file; none when it is missing or unreadable.
  explicit CheckedOriginals(const std::filesystem::path& root);
  CheckedOriginals(const CheckedOriginals&) = delete;
  CheckedOriginals& operator=(const CheckedOriginals&) = delete;

  bool contains(std::string_view asset_id) const { return ids_.contains(asset_id); }
  const std::unordered_set<std::string_view>& ids() const { return ids_; }

 private:
  std::string text_;
  std::unordered_set<std::string_view> ids_;  // views of text_
};

// Replaces the file with `ids`; a failure is swallowed, and the next listing checks those assets again.
void write_checked_originals(const std::filesystem::path& root, std::span<const std::string_view> ids);

}  // namespace zd::original
