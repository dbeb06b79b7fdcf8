/*
 * TempDir makes a uniquely named folder with mkdtemp and removes it recursively in its destructor.
 * The helpers write, read and list files, throwing on failure.
 */
#include "base/testing/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zd::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zd-test-XXXXXX").string();
  // mkdtemp rewrites the six X in place, so pattern then holds the name it made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Adds owner rwx to the top folder only, so a test that took its permissions away does not stop
  // removal; errors are ignored.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  // Errors are swallowed, since a destructor must not throw.
  std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Checked after the write, so a failure to open is caught here as well.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> list_folder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Sorted, since directory iteration order is unspecified.
  std::ranges::sort(names);
  return names;
}

}  // namespace zd::testing
