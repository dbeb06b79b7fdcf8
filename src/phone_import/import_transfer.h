#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "phone_import/transfer_state.h"
#include "platform/event_sink.h"
#include "proof_format/src/lib/reader.h"
#include "seal/seal_file.h"

namespace zd {

inline constexpr std::string_view kPhoneImportProgressEvent = "phone-import-progress";

struct FailedTransferFile {
  std::string name;  // as the transfer file lists it
  std::string reason;
};

// What an import did with each listed file.
struct PhoneImportResult {
  std::vector<std::string> imported;         // fingerprints, 64 lowercase hex digits, in transfer order
  std::vector<std::string> already_present;  // fingerprints of media the Archive already had
  std::vector<FailedTransferFile> failed;
  // The transfer file, then every listed file that passed the location checks, all canonical.
  std::vector<std::filesystem::path> transfer_paths;
};

// Imports the pending transfer (taking it) into the Archive "From iPhone" of "General" in "Home": each listed proof
// file is checked, decrypted into a private work folder, compared with its fingerprint and sealed unless the
// Archive already has its media. Sends "phone-import-progress" as it goes. Fails only before the first file; a
// file that fails is reported in the result. With no failed file, the finished import remembers the files that
// the clean-up may remove. A proof asking more key-derivation rounds than `derivation` allows fails; one whose
// derivation is stopped fails, and so does every file after it, unread.
Result<PhoneImportResult> import_phone_transfer(
    TransferState& state, EventSink& events, const seal::SealContext& sealing,
    const proof_format::KeyDerivation& derivation = {.max_iterations = proof_format::kMaxUnwatchedIterations});

// The command's answer: {imported, alreadyPresent, failed: [{name, reason}], transferPaths}.
std::string phone_import_answer(const PhoneImportResult& result);

}  // namespace zd
