#pragma once

#include <cstdint>
#include <string>

namespace proof_format {

enum class ProofErrorKind { Malformed, WrongKey, Integrity, Io, TooCostly, Stopped };

// Why a proof file could not be read. `detail` is the check's detail for Malformed and Integrity, the
// system's message for Io, the rounds asked for and the most allowed for TooCostly, and empty for WrongKey and
// Stopped (the reader's caller stopped the key derivation).
struct ProofError {
  ProofErrorKind kind;
  std::string detail;

  static ProofError malformed(std::string detail) { return {ProofErrorKind::Malformed, std::move(detail)}; }
  static ProofError wrong_key() { return {ProofErrorKind::WrongKey, {}}; }
  static ProofError integrity(std::string detail) { return {ProofErrorKind::Integrity, std::move(detail)}; }
  static ProofError io(std::string message) { return {ProofErrorKind::Io, std::move(message)}; }
  static ProofError too_costly(std::uint64_t rounds, std::uint64_t most) {
    return {ProofErrorKind::TooCostly, std::to_string(rounds) + " key-derivation rounds, more than the " +
                                           std::to_string(most)};
  }

  static ProofError stopped() { return {ProofErrorKind::Stopped, {}}; }

  bool operator==(const ProofError&) const = default;
};

// The user's sentence for a reading error.
std::string proof_error_text(const ProofError& error);

}  // namespace proof_format
