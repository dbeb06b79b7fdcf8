#include "commands/phone_commands.h"

#include "commands/answers.h"
#include "phone_import/pick_transfer.h"
#include "phone_import/transfer_cleanup.h"

namespace zd {

Result<CommandBody> pick_phone_transfer_command(const CommandArgs&, App& app) {
  return [&app]() -> Result<std::string> {
    auto count = pick_phone_transfer(app.dialogs, app.read_allow_list, app.transfer_state);
    if (!count) return fail(std::move(count.error()));
    if (!*count) return std::string(kNullAnswer);
    return number_answer(**count);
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
