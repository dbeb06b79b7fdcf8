#pragma once

#include <secp256k1.h>

#include "proof_format/src/sign/signing_key.h"

namespace proof_format {

// One context for the whole process, made on first use and randomised against side channels; libsecp256k1
// allows concurrent use of a context that is not modified.
const secp256k1_context* secp256k1_shared_context();

// X || Y of a public key, without the uncompressed form's 0x04 tag.
PublicKeyBytes public_key_bytes(const secp256k1_pubkey& public_key);

}  // namespace proof_format
