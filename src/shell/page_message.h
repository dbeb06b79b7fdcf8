#pragma once

#include <cstddef>

// What the window and the page extension (a module inside the web process) say to each other.
namespace zd {

// A command answer at least this large goes to the page as a sealed memory file, which the page extension maps and
// hands the page script as a string; handed back through the message reply, such an answer crosses many times
// more slowly.
inline constexpr std::size_t kDeliveredAnswerBytes = 256 * 1024;

// The message with a large answer: parameters "(t)", the answer's number, and the memory file with its JSON text
// in ASCII (`ascii_json`), or, for an answer that is one string, that string's text in UTF-8, as the one file of
// the message. The extension hands the number and the text to the page script's
// `_deliver` and replies with a boolean: true once the page script holds the text.
inline constexpr char kAnswerMessage[] = "zd-answer";

// A string answer ahead of its answer, as kAnswerMessage gives one: the extension makes it a script string and holds
// it, and replies with a boolean, true when it holds it.
inline constexpr char kAnswerAheadMessage[] = "zd-answer-ahead";

// Whether the string held ahead stands: parameters "(tb)", its number and the verdict. One that stands goes to the
// page script's `_deliver` as kAnswerMessage's text does, with the same reply; either way the extension lets go of
// it.
inline constexpr char kAnswerHeldMessage[] = "zd-answer-held";

// The folder, beside the program, that holds the page extension.
inline constexpr char kPageExtensionFolder[] = "web-extensions";

}  // namespace zd
