#pragma once

// Proof files on disk: checking one, and decrypting one's media into a file.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "proof_format/src/lib/io.h"
#include "proof_format/src/lib/reader.h"
#include "proof_format/src/lib/result.h"

namespace proof_format {

// Whether the proof read from `source` opens with `unlock_key` and passes every check; the user's sentence if not.
Status check_proof(ByteSource& source, std::string_view unlock_key);

// check_proof of the file at `path`.
Status check_proof_file(const std::filesystem::path& path, std::string_view unlock_key);

// Decrypts the media of an open proof file into `destination`, creating its missing folders. The media goes
// to a temporary file beside the destination that is put on the device and then renamed into place, so the
// destination is only ever replaced whole. The proof file is closed in every case. The temporary file, and so
// the destination, is created with `file_mode` before the umask. `derivation` bounds and reports the key
// derivation as in read_proof.
Result<Opened> extract_proof_media(zd::FileDescriptor proof_file, std::string_view unlock_key,
                                   const std::filesystem::path& destination, mode_t file_mode = 0666,
                                   const KeyDerivation& derivation = {});

// The destination with the extension of its file name replaced by "partial" (photo.jpg: photo.partial); a
// name without a dot, or whose only dot leads it, gets ".partial" appended.
std::filesystem::path extraction_temporary_path(const std::filesystem::path& destination);

}  // namespace proof_format
