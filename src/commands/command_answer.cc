/*
 * Turns a command answer into JSON text, writing a one-string answer with text_answer; errors pass
 * through unchanged.
 */
#include "commands/command_answer.h"

#include "commands/answers.h"

namespace zd {

std::string CommandAnswer::json() && { return is_string ? text_answer(text) : std::move(text); }

Result<std::string> json_of(Result<CommandAnswer> answer) {
  if (!answer) return fail(std::move(answer.error()));
  return std::move(*answer).json();
}

}  // namespace zd
