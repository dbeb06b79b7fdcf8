#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace zd {

inline constexpr std::string_view kFileNotOpenedText = "The file could not be opened.";

// Hands a file to the user's default application for its type.
class Opener {
 public:
  virtual ~Opener() = default;

  // Returns once the application has been started, without waiting for it to end; a launch that fails answers
  // kFileNotOpenedText. May be called from any thread.
  virtual Status open(const std::filesystem::path& file) = 0;
};

}  // namespace zd
