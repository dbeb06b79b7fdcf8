#pragma once

#include <sys/types.h>

#include <filesystem>

namespace zd::archive::testing {

// Another program: a process that takes `folder` as its Archive and keeps it until it is let go.
class OtherProgram {
 public:
  explicit OtherProgram(const std::filesystem::path& folder);
  ~OtherProgram();
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  bool held() const { return held_; }

 private:
  pid_t child_ = -1;
  int go_ = -1;
  bool held_ = false;
};

// Whether a process other than this one could lock `folder` now.
bool free_for_others(const std::filesystem::path& folder);

}  // namespace zd::archive::testing
