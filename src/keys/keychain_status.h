#pragma once

#include <cstdint>

namespace zd {

// The key store's own vocabulary: signed 32-bit status codes, 0 for success. Every platform store maps its
// outcomes onto these.
using KeychainStatus = std::int32_t;

inline constexpr KeychainStatus kKeychainSuccess = 0;
// Bad data: a read that gives no data, or an attribute list a store cannot use.
inline constexpr KeychainStatus kKeychainParam = -50;
// The user dismissed the keyring's unlock prompt.
inline constexpr KeychainStatus kKeychainUserCanceled = -128;
// No keyring service answers.
inline constexpr KeychainStatus kKeychainNotAvailable = -25291;
inline constexpr KeychainStatus kKeychainAuthFailed = -25293;
inline constexpr KeychainStatus kKeychainDuplicateItem = -25299;
inline constexpr KeychainStatus kKeychainItemNotFound = -25300;
// The keyring is locked and the call may not ask the user to unlock it.
inline constexpr KeychainStatus kKeychainInteractionNotAllowed = -25308;
inline constexpr KeychainStatus kKeychainMissingEntitlement = -34018;
// Any other failure of the keyring service.
inline constexpr KeychainStatus kKeychainInternal = -26276;

}  // namespace zd
