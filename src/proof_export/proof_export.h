#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "proof_format/src/lib/reader.h"

namespace zd {

class Dialogs;
class KeyStore;

// A proof file made for a recipient, and what the pages show beside it.
struct ProofExport {
  std::string path;
  std::string unlock_key;
  std::string link;  // the proof page address, "#key=", the unlock key
  std::string media_sha256;
  bool opens_in_browser = false;
  std::string owner_address;
};

// Turns the asset's sealed original into a password-protected proof file, signed with this device's key, where the
// user says. Nothing when the user cancels. `proof_page_url` is the address of the page that opens proof links.
// `derivation` bounds and watches the opening of the sealed original.
Result<std::optional<ProofExport>> export_proof(KeyStore& store, Dialogs& dialogs, std::string_view asset_id,
                                                std::string_view proof_page_url,
                                                const proof_format::KeyDerivation& derivation = {});

// The answer of export_qvrproof, keys in their fixed order.
std::string proof_export_json(const ProofExport& exported);

}  // namespace zd
