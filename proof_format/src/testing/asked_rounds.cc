/*
 * Test helper that changes a proof file's iteration count directly in its bytes. It replaces the
 * first `"iterations":` number found, then re-encodes the header so that its meta length follows
 * the meta's new size.
 */
#include "proof_format/src/testing/asked_rounds.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "base/testing/temp_dir.h"
#include "proof_format/src/lib/layout.h"

namespace proof_format::testing {

void ask_for_rounds(const std::filesystem::path& proof, std::uint32_t rounds) {
  std::string bytes = zd::testing::read_file(proof);
  const std::string key = "\"iterations\":";
  const auto at = bytes.find(key);
  // The count ends at the first non-digit after the key. A missing key and digits that run to the
  // end of the file both leave `end` at npos, and both throw.
  const auto end = at == std::string::npos ? at : bytes.find_first_not_of("0123456789", at + key.size());
  if (end == std::string::npos) throw std::runtime_error("no iteration count in " + proof.string());
  const std::string asked = key + std::to_string(rounds);
  // For example, `"iterations":1` is 14 bytes. Asking for 600000 makes it 19 bytes, so the meta
  // grows by 5.
  const std::size_t old_size = end - at;
  bytes.replace(at, old_size, asked);

  Header header{};
  std::copy_n(bytes.begin(), header.size(), header.begin());
  const std::uint32_t meta_len = decode_header(header).meta_len;
  // The old length plus the change in size, computed in unsigned 32-bit arithmetic, so a shorter
  // count also lands on the right length.
  const Header grown = encode_header(static_cast<std::uint32_t>(meta_len + asked.size() - old_size));
  std::copy(grown.begin(), grown.end(), bytes.begin());
  zd::testing::write_file(proof, bytes);
}

}  // namespace proof_format::testing
