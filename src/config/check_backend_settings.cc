// Run by a release build: refuses to finish a program whose built-in settings are unsafe.
#include <cstdio>

#include "config/core_settings.h"

int main() {
  if (auto safe = zd::check_release_core_settings(zd::core_settings()); !safe) {
    std::fprintf(stderr, "Refused backend setting: %s\n", safe.error().c_str());
    return 1;
  }
  return 0;
}
