#pragma once

#include <cstdint>
#include <filesystem>

namespace proof_format::testing {

// Rewrites the proof file so that its meta asks for `rounds` of key derivation, the header's meta length with it:
// a file as costly to open as a hostile one, without being written at that cost. Its chunks no longer
// authenticate under the changed meta, which a read that refuses or stops the derivation never reaches. Throws
// when the file has no iteration count to rewrite.
void ask_for_rounds(const std::filesystem::path& proof, std::uint32_t rounds);

}  // namespace proof_format::testing
