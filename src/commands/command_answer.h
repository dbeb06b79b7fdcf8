#pragma once

#include <string>

#include "base/result.h"

namespace zd {

// What a command answers: its JSON text, or, for an answer that is one string (the whole of tags.json), that string
// itself, written as JSON only for a reader of JSON. A large one goes to the page as its own text, so that neither
// the escapes of megabytes nor their reading is paid for.
struct CommandAnswer {
  // The answer's JSON text, as almost every body answers.
  CommandAnswer(std::string json_text) : text(std::move(json_text)) {}  // NOLINT(google-explicit-constructor)

  static CommandAnswer string(std::string text) {
    CommandAnswer answer(std::move(text));
    answer.is_string = true;
    return answer;
  }

  // The answer as JSON text.
  std::string json() &&;

  std::string text;  // JSON, or the string itself when `is_string`
  bool is_string = false;
};

// The answer as JSON text, or its error text.
Result<std::string> json_of(Result<CommandAnswer> answer);

}  // namespace zd
