#pragma once

#include <functional>
#include <string>

namespace zd::testing {

// In a program linked with this file, the next rename onto a file named `name` (the last part of the new path) waits
// in `pause` before it is made: a program stopped at that exact step, for the tests of work that programs share.
// One pause at a time; a rename that meets it disarms it.
void pause_before_rename_to(std::string name, std::function<void()> pause);

}  // namespace zd::testing
