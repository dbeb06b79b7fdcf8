#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zd::testing {

// Another person's data folder on this computer, in place of the program's own while it lives.
class SecondUser {
 public:
  explicit SecondUser(const std::filesystem::path& data_home) : saved_(std::getenv("XDG_DATA_HOME")) {
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  }
  ~SecondUser() { ::setenv("XDG_DATA_HOME", saved_.c_str(), 1); }
  SecondUser(const SecondUser&) = delete;
  SecondUser& operator=(const SecondUser&) = delete;

 private:
  std::string saved_;
};

}  // namespace zd::testing
