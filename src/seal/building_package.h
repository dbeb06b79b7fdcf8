#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "archive/assets_folder.h"
#include "archive/records.h"
#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd::seal {

// The hidden folder ".<asset id>.sealing" a package is built in, beside its place in the storage root's assets
// folder (reached as the program's own: never through a link, never a mount), until its asset is filed and it takes
// its own name. The program's own record of it, a journal in the private data folder for the Archive root, names its
// storage folder as a place known again on any port (archive::StoragePlace), the asset and the package's mark (the
// digest of its package.key, the first file written into the folder) before the folder is made, and stays until the
// catalogue lists the asset. What a kill leaves behind, the hidden folder or the package that took its name, is
// removed at the next start by that record alone (remove_interrupted_seals), never by its name, so another program's
// seal under way in the same storage folder keeps its work. Not filed, the folder goes (while it is the one made) with
// its record.
class BuildingPackage {
 public:
  // Made for the asset `id` in the assets folder of `archive` (the Archive root's for none or one kept there), opened
  // once as archive::AssetsFolder does: a storage folder gone with its drive is never made again. The package's key
  // `key` is its first file.
  static Result<BuildingPackage> start(const std::filesystem::path& root, const archive::Archive* archive,
                                       const std::string& id, std::span<const std::uint8_t> key);

  BuildingPackage(BuildingPackage&& other) noexcept;
  BuildingPackage& operator=(BuildingPackage&&) = delete;
  ~BuildingPackage();

  // The hidden folder, where the package's files are written: a path through the opened folder itself, so that
  // nothing written there lands anywhere else, whatever takes its name meanwhile.
  const std::filesystem::path& folder() const { return folder_; }
  // Puts the folder and its entry in the assets folder on the device.
  Status flush() const;
  // Gives the folder its own name, never over anything there, and flushes the assets folder; first proves that the
  // storage folder's path still leads to the folder it was built in, so that the catalogue never names a package
  // its drive took away.
  Status take_its_place();
  // The asset is filed: the package stays and its record goes.
  void filed();

 private:
  BuildingPackage(archive::AssetsFolder assets, FileDescriptor building, std::string id, struct stat made,
                  std::filesystem::path journal);

  archive::AssetsFolder assets_;
  FileDescriptor building_;
  std::string id_;
  std::filesystem::path folder_;
  struct stat made_ {};
  std::filesystem::path journal_;  // empty once done with
  bool in_place_ = false;
};

// Removes what seals into the Archive root `root` cut off by a kill left behind, as their journals record them: for
// an asset the catalogue does not list, the recorded folder and the package that took its name, each while it bears
// the recorded mark (or is empty); a journal whose storage folder cannot be proven its own now (away, or another drive
// in its place) stays for a later start; one that cannot be read is left as it is. Run at start, before any seal.
void remove_interrupted_seals(const std::filesystem::path& root);

}  // namespace zd::seal
