/*
 * Renders the key commands' answers as compact JSON with a JSON writer, one object per answer with
 * its keys written in a fixed order. An absent status or replacement becomes the bare literal
 * null, and store kinds go through signing_key_store_text.
 */
#include "keys/key_answers.h"

#include "json/json_writer.h"

namespace zd {

std::string signing_key_status_json(const std::optional<SigningKeyStatus>& status) {
  json::JsonWriter writer;
  // With no key, the whole answer is the literal null, not an empty object.
  if (!status) {
    writer.null();
    return writer.take();
  }
  writer.begin_object();
  writer.key("address");
  writer.string(status->address);
  writer.key("store");
  writer.string(signing_key_store_text(status->store));
  writer.end_object();
  return writer.take();
}

std::string signing_key_replacement_json(const std::optional<SigningKeyReplacement>& replacement) {
  json::JsonWriter writer;
  if (!replacement) {
    writer.null();
    return writer.take();
  }
  writer.begin_object();
  writer.key("previousAddress");
  // The key is always written, with null when no earlier key existed, so the answer has the same
  // shape either way.
  if (replacement->previous_address) {
    writer.string(*replacement->previous_address);
  } else {
    writer.null();
  }
  writer.key("address");
  writer.string(replacement->address);
  writer.key("store");
  writer.string(signing_key_store_text(replacement->store));
  writer.end_object();
  return writer.take();
}

std::string device_identity_json(const DeviceIdentity& identity) {
  json::JsonWriter writer;
  writer.begin_object();
  writer.key("installId");
  writer.string(identity.install_id);
  writer.key("platform");
  writer.string(identity.platform);
  writer.key("appVersion");
  writer.string(identity.app_version);
  writer.key("publicKey");
  writer.string(identity.public_key);
  writer.end_object();
  return writer.take();
}

}  // namespace zd
