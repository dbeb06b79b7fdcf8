/*
 * Wraps the phone transfer steps as deferred command bodies that ignore their arguments and share
 * app.transfer_state. Picking answers the count it found or null, importing answers a phone import
 * result, and removing answers how many transfer files it removed.
 */
#include "commands/phone_commands.h"

#include "commands/answers.h"
#include "phone_import/import_transfer.h"
#include "phone_import/pick_transfer.h"
#include "phone_import/transfer_cleanup.h"
#include "proof_unlock/proof_unlocks.h"

namespace zd {

Result<CommandBody> pick_phone_transfer_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    auto count = pick_phone_transfer(app.dialogs, app.read_allow_list, app.transfer_state);
    if (!count) return fail(std::move(count.error()));
    // An empty count means no transfer was picked, answered as kNullAnswer rather than zero.
    if (!*count) return std::string(kNullAnswer);
    return number_answer(**count);
  };
}

Result<CommandBody> import_phone_transfer_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    // Import seals with the app's key store and is given app.proof_unlocks.unwatched(), whereas
    // the proof commands pass watch().
    const seal::SealContext sealing{.key_store = app.key_store};
    auto result = import_phone_transfer(app.transfer_state, app.events, sealing, app.proof_unlocks.unwatched());
    if (!result) return fail(std::move(result.error()));
    return phone_import_answer(*result);
  };
}

Result<CommandBody> remove_transfer_files_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    auto removed = remove_transfer_files(app.transfer_state);
    if (!removed) return fail(std::move(removed.error()));
    return number_answer(*removed);
  };
}

}  // namespace zd
