#pragma once

#include <string>

#include "base/result.h"
#include "keys/key_store.h"

namespace zd {

struct DeviceIdentity {
  std::string install_id;
  std::string platform;
  std::string app_version;
  std::string public_key;  // the owner address of the device signing key, not the encoded public key
};

// Who this installation is; makes the signing key when there is none yet.
Result<DeviceIdentity> desktop_device(KeyStore& store);

}  // namespace zd
