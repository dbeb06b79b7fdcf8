// Usage: write_phone_transfer FOLDER NAME...
// Writes NAME.qvrproof for each name (its media a line naming it) and "transfer.json" listing them into FOLDER,
// as the phone app leaves a transfer; prints the transfer file's path.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "phone_import/testing/transfer_files.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: write_phone_transfer FOLDER NAME...\n", stderr);
    return 2;
  }
  std::vector<zd::testing::TransferProof> proofs;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    proofs.push_back({.name = name + ".qvrproof", .media = "Filmed on the phone: " + name + "\n", .title = name});
  }
  try {
    std::puts(zd::testing::write_transfer(argv[1], proofs).c_str());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 1;
  }
  return 0;
}
