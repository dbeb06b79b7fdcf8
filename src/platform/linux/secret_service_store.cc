/*
 * Stores keychain items in the Secret Service over D-Bus through libsecret. Each item is named by
 * a "service" and an "account" attribute under one schema named after the bundle id. Every public
 * call takes the store's mutex and opens a connection of its own. It then finds the item with
 * find_item and maps any GError to a KeychainStatus. The unique_ptr deleters below release each
 * GLib object on every return path.
 */
#include "platform/linux/secret_service_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <string>

#include "util/app_identity.h"

namespace zd {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
  // Unrefs every item in the list and then frees the list itself.
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

using ServicePtr = std::unique_ptr<SecretService, GObjectUnref>;
using ItemPtr = std::unique_ptr<SecretItem, GObjectUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

const SecretSchema* item_schema() {
  // Built once in a function-local static, whose initialisation C++ makes thread-safe, and kept
  // for the whole process.
  static SecretSchema* const schema =
      secret_schema_new(std::string(kBundleId).c_str(), SECRET_SCHEMA_NONE, "service", SECRET_SCHEMA_ATTRIBUTE_STRING,
                        "account", SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
  return schema;
}

KeychainStatus status_from_error(const GError* error) {
  // Secret Service errors: a locked keyring means no interaction allowed, a missing object means
  // not found, a protocol error a bad parameter.
  if (error->domain == SECRET_ERROR) {
    switch (error->code) {
      case SECRET_ERROR_IS_LOCKED:
        return kKeychainInteractionNotAllowed;
      case SECRET_ERROR_NO_SUCH_OBJECT:
        return kKeychainItemNotFound;
      case SECRET_ERROR_PROTOCOL:
        return kKeychainParam;
      default:
        return kKeychainInternal;
    }
  }
  // D-Bus errors: denial is an auth failure, while no service, no owner or a lost connection all
  // mean the keychain is not available.
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
        return kKeychainAuthFailed;
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_NO_SERVER:
      case G_DBUS_ERROR_DISCONNECTED:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_METHOD:
        return kKeychainNotAvailable;
      default:
        return kKeychainInternal;
    }
  }
  // A cancelled GIO operation counts as the user cancelling.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return kKeychainUserCanceled;
  return kKeychainInternal;
}

// A connection of this call's own, or kKeychainNotAvailable when no session bus or no Secret Service answers.
// The shared connection would keep item objects whose locked state goes stale when nobody runs its main loop.
std::expected<ServicePtr, KeychainStatus> connect() {
  GError* raw_error = nullptr;
  ServicePtr service(static_cast<SecretService*>(
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw_error)));
  const ErrorPtr error(raw_error);
  if (!service) return std::unexpected(kKeychainNotAvailable);
  return service;
}

// The item's service and account attributes; none when the query does not name a generic password.
AttributesPtr item_attributes(const KeychainQuery& query) {
  const QueryValue* item_class = find_query_value(query, QueryKey::kClass);
  const auto service = query_text(query, QueryKey::kService);
  const auto account = query_text(query, QueryKey::kAccount);
  // The class must be present and of ItemClass type; the service and account texts must both be
  // present.
  if (item_class == nullptr || !std::holds_alternative<ItemClass>(*item_class) || !service || !account) return nullptr;
  return AttributesPtr(
      secret_attributes_build(item_schema(), "service", service->c_str(), "account", account->c_str(), nullptr));
}

ValuePtr secret_of(const KeychainQuery& query) {
  // An empty vector may have a null data pointer, so a non-null empty string is passed instead,
  // with length zero.
  static const char kEmpty[] = "";
  const QueryValue* value = find_query_value(query, QueryKey::kValueData);
  const auto* bytes = value == nullptr ? nullptr : std::get_if<std::vector<std::uint8_t>>(value);
  if (bytes == nullptr) return nullptr;
  const char* data = bytes->empty() ? kEmpty : reinterpret_cast<const char*>(bytes->data());
  // The length comes from the vector, so secrets that contain zero bytes are kept whole.
  return ValuePtr(secret_value_new(data, static_cast<gssize>(bytes->size()), "application/octet-stream"));
}

// The first item the query names. With `unlock`, a locked keyring is unlocked first, which may ask the user;
// without it a locked item is refused. `load` also fetches the secret.
std::expected<ItemPtr, KeychainStatus> find_item(SecretService* service, const KeychainQuery& query, bool unlock,
                                                 bool load) {
  const AttributesPtr attributes = item_attributes(query);
  // A query that names no generic password is a bad parameter before any search is made.
  if (!attributes) return std::unexpected(kKeychainParam);
  int flags = SECRET_SEARCH_NONE;
  if (unlock) flags |= SECRET_SEARCH_UNLOCK;
  if (load) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GError* raw_error = nullptr;
  const ItemListPtr items(secret_service_search_sync(service, item_schema(), attributes.get(),
                                                     static_cast<SecretSearchFlags>(flags), nullptr, &raw_error));
  const ErrorPtr error(raw_error);
  if (error) return std::unexpected(status_from_error(error.get()));
  // No match gives an empty list, which is a null GList, so not found.
  if (!items) return std::unexpected(kKeychainItemNotFound);
  // Only the first match is used; a ref is taken because freeing the list drops the list's own.
  ItemPtr item(SECRET_ITEM(g_object_ref(items->data)));
  // Still locked after an unlock means the user dismissed the prompt.
  if (secret_item_get_locked(item.get()))
    return std::unexpected(unlock ? kKeychainUserCanceled : kKeychainInteractionNotAllowed);
  return item;
}

}  // namespace

KeychainStatus SecretServiceStore::add_item(const KeychainQuery& attributes) {
  const std::lock_guard lock(mutex_);
  const auto service = connect();
  if (!service) return service.error();
  // The probe neither unlocks nor loads, so adding never prompts before it knows whether the item
  // exists.
  const auto existing = find_item(service->get(), attributes, false, false);
  // A locked item exists as well: adding never replaces it.
  if (existing || existing.error() == kKeychainInteractionNotAllowed) return kKeychainDuplicateItem;
  // Any other failure, such as a lost service, is passed on rather than treated as absent.
  if (existing.error() != kKeychainItemNotFound) return existing.error();

  const AttributesPtr item = item_attributes(attributes);
  const ValuePtr secret = secret_of(attributes);
  if (!item || !secret) return kKeychainParam;
  // A query without a label stores the item with an empty one.
  const std::string label = query_text(attributes, QueryKey::kLabel).value_or("");
  GError* raw_error = nullptr;
  const gboolean stored = secret_service_store_sync(service->get(), item_schema(), item.get(), SECRET_COLLECTION_DEFAULT,
                                                    label.c_str(), secret.get(), nullptr, &raw_error);
  const ErrorPtr error(raw_error);
  if (error) return status_from_error(error.get());
  return stored ? kKeychainSuccess : kKeychainInternal;
}

KeychainStatus SecretServiceStore::update_item(const KeychainQuery& search, const KeychainQuery& changes) {
  const std::lock_guard lock(mutex_);
  const auto service = connect();
  if (!service) return service.error();
  // The keyring is unlocked, possibly with a prompt, unless the query forbids prompting.
  const auto item = find_item(service->get(), search, !query_forbids_prompt(search), false);
  if (!item) return item.error();
  const ValuePtr secret = secret_of(changes);
  // Only the secret of `changes` is applied; changes without data are a bad parameter.
  if (!secret) return kKeychainParam;
  GError* raw_error = nullptr;
  const gboolean set = secret_item_set_secret_sync(item->get(), secret.get(), nullptr, &raw_error);
  const ErrorPtr error(raw_error);
  if (error) return status_from_error(error.get());
  return set ? kKeychainSuccess : kKeychainInternal;
}

std::expected<std::vector<std::uint8_t>, KeychainStatus> SecretServiceStore::copy_item_data(const KeychainQuery& query) {
  const std::lock_guard lock(mutex_);
  const auto service = connect();
  if (!service) return std::unexpected(service.error());
  // The search also loads the secret so it can be read below.
  const auto item = find_item(service->get(), query, !query_forbids_prompt(query), true);
  if (!item) return std::unexpected(item.error());
  const ValuePtr secret(secret_item_get_secret(item->get()));
  // An item whose secret did not load is reported as a bad parameter.
  if (!secret) return std::unexpected(kKeychainParam);
  gsize length = 0;
  const auto* data = reinterpret_cast<const std::uint8_t*>(secret_value_get(secret.get(), &length));
  // The bytes are copied out before ValuePtr releases the secret value.
  return std::vector<std::uint8_t>(data, data + length);
}

KeychainStatus SecretServiceStore::delete_item(const KeychainQuery& query) {
  const std::lock_guard lock(mutex_);
  const auto service = connect();
  if (!service) return service.error();
  const auto item = find_item(service->get(), query, !query_forbids_prompt(query), false);
  if (!item) return item.error();
  GError* raw_error = nullptr;
  // The item is deleted as found by the search, after any unlock find_item made.
  const gboolean deleted = secret_item_delete_sync(item->get(), nullptr, &raw_error);
  const ErrorPtr error(raw_error);
  if (error) return status_from_error(error.get());
  return deleted ? kKeychainSuccess : kKeychainInternal;
}

}  // namespace zd
