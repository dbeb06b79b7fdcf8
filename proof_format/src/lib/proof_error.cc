/*
 * Turns a reading error into the user's sentence. Each kind has a fixed sentence: the detail is
 * appended for Malformed and Integrity, placed mid-sentence for TooCostly, and given on its own
 * for Io.
 */
#include "proof_format/src/lib/proof_error.h"

namespace proof_format {

std::string proof_error_text(const ProofError& error) {
  switch (error.kind) {
    case ProofErrorKind::Malformed:
      return "This is not a readable proof package: " + error.detail;
    case ProofErrorKind::WrongKey:
      return "The unlock key does not open this proof package.";
    case ProofErrorKind::Integrity:
      return "The proof package failed its integrity check: " + error.detail;
    case ProofErrorKind::Io:
      return error.detail;
    case ProofErrorKind::TooCostly:
      return "This proof package asks for " + error.detail + " opened here, so it was not opened.";
    case ProofErrorKind::Stopped:
      return "Opening the proof package was stopped.";
  }
  // Reached only for a kind outside the enumerators.
  return error.detail;
}

}  // namespace proof_format
