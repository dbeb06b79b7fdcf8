#pragma once

#include <functional>
#include <string_view>

namespace zd::testing {

// Every change the process makes to its folders (a rename, a folder made, a name removed) goes through the stand-ins
// of those calls in folder_changes.cc, which tell the watcher of each before it is made: a test pauses, swaps a drive
// or kills the process at an exact step. Linked into a test program (by calling watch_folder_changes), they stand in
// for the C library's own for the whole program, std::filesystem included; without a watcher they only pass the call
// on. A change the watcher itself makes is not told.
struct FolderChange {
  std::string_view call;  // "rename", "mkdir", "unlink" or "rmdir"
  std::string_view path;  // as the call names it: for a rename, the new name
};

using FolderChangeWatcher = std::function<void(const FolderChange&)>;

// Starts telling `watcher` of every change; an empty one stops.
void watch_folder_changes(FolderChangeWatcher watcher);

// Runs `work` in a child process (forked: it works with a copy of this process as it is) that kills itself just before
// the first change `at` accepts. True when it was killed there, false when `work` ended first.
bool run_killed_at(const std::function<void()>& work, const std::function<bool(const FolderChange&)>& at);

// The same just before its `n`-th change, counted from 1.
bool run_killed_at_change(const std::function<void()>& work, int n);

}  // namespace zd::testing
