#pragma once

#include "base/result.h"

namespace proof_format {

// A value, or the user's sentence (or a system error's text) saying why there is none.
using zd::fail;
using zd::Result;
using zd::Status;

}  // namespace proof_format
