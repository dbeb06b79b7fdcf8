#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/records.h"
#include "base/result.h"

namespace zd {

// Hands the page the first part of a command's answer ahead of the answer: a JSON text of the answer's own shape
// that holds less of it. Only the page that asked for it receives it, and the answer itself stays whole.
using FirstPart = std::function<void(std::string json)>;

// Hands the page, ahead of the answer, the one string the body is about to answer once the work it still has to do
// (a write's flush to the disk) has succeeded: the page takes it in meanwhile, and has it only when the body then
// answers that string; an error drops it. Called at most once, from the body's thread.
using AnswerAhead = std::function<void(std::string_view text)>;

// The arguments of one request: the command's name (for the error texts) and the JSON value the page sent.
// Anything but an object reads as an object without keys. `first_part` is empty unless the page asked for one,
// `answer_ahead` where nothing takes an answer ahead.
struct CommandArgs {
  std::string_view command;
  const nlohmann::json& values;
  FirstPart first_part{};
  AnswerAhead answer_ahead{};
};

// Each reader takes one argument by its key. A required argument that is missing or null, or any argument of
// the wrong JSON type or out of range, answers the argument error text:
//   invalid args `{key}` for command `{command}`: {detail}
// Optional readers answer none for a missing key or null.
Result<std::string> read_text(const CommandArgs& args, std::string_view key);
Result<std::optional<std::string>> read_optional_text(const CommandArgs& args, std::string_view key);
Result<std::uint32_t> read_u32(const CommandArgs& args, std::string_view key);
Result<std::optional<std::uint32_t>> read_optional_u32(const CommandArgs& args, std::string_view key);
Result<std::optional<double>> read_optional_number(const CommandArgs& args, std::string_view key);
Result<bool> read_bool(const CommandArgs& args, std::string_view key);
Result<std::vector<std::string>> read_text_list(const CommandArgs& args, std::string_view key);
Result<std::vector<std::uint8_t>> read_byte_list(const CommandArgs& args, std::string_view key);
// A list (possibly empty) of {key, value} custom fields.
Result<std::vector<archive::MetaField>> read_fields(const CommandArgs& args, std::string_view key);

// What the edit sheet sends for every shelf it edits (library, collection, Archive). read_shelf_edit reads name,
// description and accent in this order; the command then reads its shelf's own argument, and fields last.
struct ShelfEdit {
  std::string name;
  std::string description;
  std::string accent;
  std::vector<archive::MetaField> fields;
};
Result<ShelfEdit> read_shelf_edit(const CommandArgs& args);

// "invalid args `{key}` for command `{command}`: {detail}", for readers of other types.
std::string argument_error_text(std::string_view command, std::string_view key, std::string_view detail);

}  // namespace zd
