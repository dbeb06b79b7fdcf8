/*
 * Defines the mutex that serializes writing originals into package folders.
 */
#include "original/original_lock.h"

namespace zd::original {

std::mutex ORIGINAL_LOCK;

}  // namespace zd::original
