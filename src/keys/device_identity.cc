/*
 * Assembles this installation's identity from the install id in the app data folder and the owner
 * address of the device signing key. The first failing step's error is returned unchanged, and the
 * platform is always "linux".
 */
#include "keys/device_identity.h"

#include "keys/install_id.h"
#include "keys/signing_key.h"
#include "util/app_data_dir.h"
#include "util/app_identity.h"

namespace zd {

Result<DeviceIdentity> desktop_device(KeyStore& store) {
  const auto data_dir = app_data_dir();
  if (!data_dir) return fail(data_dir.error());
  auto id = install_id(*data_dir);
  if (!id) return fail(id.error());
  const auto key = signing_key_or_create(store);
  if (!key) return fail(key.error());
  auto address = proof_format::signer_address(*key);
  if (!address) return fail(address.error());
  return DeviceIdentity{std::move(*id), "linux", std::string(kAppVersion), std::move(*address)};
}

}  // namespace zd
