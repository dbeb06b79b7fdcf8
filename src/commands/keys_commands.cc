/*
 * Three key commands, each returning a body that runs later. The body calls into the key store,
 * and into the dialogs for a replacement, then passes any error on through fail or turns the
 * result into its JSON answer. None of them reads its arguments.
 */
#include "commands/keys_commands.h"

#include "keys/device_identity.h"
#include "keys/key_answers.h"
#include "keys/signing_key_replacement.h"

namespace zd {

Result<CommandBody> desktop_device_command(const CommandArgs&, App& app) {
  // The body captures app by reference, so the App must outlive the returned body.
  return [&app]() -> Result<std::string> {
    const auto identity = desktop_device(app.key_store);
    if (!identity) return fail(identity.error());
    return device_identity_json(*identity);
  };
}

Result<CommandBody> replace_signing_key_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    const auto replacement = replace_signing_key(app.key_store, app.dialogs);
    if (!replacement) return fail(replacement.error());
    return signing_key_replacement_json(*replacement);
  };
}

Result<CommandBody> signing_key_status_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    const auto status = signing_key_status(app.key_store);
    if (!status) return fail(status.error());
    return signing_key_status_json(*status);
  };
}

}  // namespace zd
