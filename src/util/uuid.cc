#include "util/uuid.h"

#include <openssl/rand.h>

#include <stdexcept>

#include "base/hex.h"

namespace zd {

std::array<std::uint8_t, 16> new_uuid_v4_bytes() {
  std::array<std::uint8_t, 16> bytes{};
  // Without entropy there is no safe id to make; the dispatcher turns this into the task's failure text.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no secure random source");
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return bytes;
}

std::string new_uuid_v4() {
  const std::string hex = to_hex(new_uuid_v4_bytes());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace zd
