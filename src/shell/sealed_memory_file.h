#pragma once

#include <string>
#include <string_view>

#include "base/file_descriptor.h"
#include "base/result.h"

namespace zd {

// A memory file for handing bytes to another process: appended to, then sealed against any change of size or
// content, so that the other process may map it without the file shrinking under its mapping.
class SealedMemoryFile {
 public:
  SealedMemoryFile();

  // Adds bytes at the end; the first failure is kept for `seal`.
  void append(std::string_view bytes);

  // The sealed file, or the first failure since the file was made.
  Result<FileDescriptor> seal() &&;

 private:
  FileDescriptor file_;
  std::string error_;
};

}  // namespace zd
