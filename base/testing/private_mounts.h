#pragma once

#include <string>

namespace zd::testing {

// Puts the calling process into a mount namespace of its own, so that nothing a test mounts is seen outside it.
// Empty when it could; else why not (no rights for it, or threads already running), for the test to skip.
std::string enter_private_mounts();

}  // namespace zd::testing
