// Seals one file into a collection and kills itself with SIGKILL when the seal reaches a given step, so that a test
// can look at what a seal killed there leaves behind.
//   seal_crash_helper <Archive root> <file> <collection id> <step number>
#include <signal.h>

#include <cstdlib>
#include <string>

#include "platform/linux/secret_service_store.h"
#include "seal/seal_file.h"

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int stop_at = std::atoi(argv[4]);
  zd::SecretServiceStore store;
  const zd::seal::SealContext context{.key_store = store, .after_step = [stop_at](zd::seal::SealStep step) {
                                        if (static_cast<int>(step) == stop_at) ::raise(SIGKILL);
                                      }};
  const auto sealed = zd::seal::seal_file(context, argv[1], argv[2], argv[3], "Crash tests", nullptr, {}, std::nullopt);
  return sealed ? 0 : 1;
}
