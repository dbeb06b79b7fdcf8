// Run by a release build: refuses to finish a program whose built-in backend settings are unsafe.
#include <cstdio>

#include "config/backend_settings.h"

int main() {
  if (auto safe = zd::check_release_backend(zd::built_backend_settings()); !safe) {
    std::fprintf(stderr, "Refused backend setting: %s\n", safe.error().c_str());
    return 1;
  }
  return 0;
}
