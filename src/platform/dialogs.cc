/*
 * Turns the asynchronous Dialogs callbacks into blocking calls for worker threads. wait_for hands
 * the dialog a completion that owns a shared promise, then blocks on its future. wait_for_chooser
 * keeps paths and error together. choose_and_wait drops the paths when there is an error.
 * first_chosen reduces an answer to its first path. pick_path also grants a chosen path to the
 * allow list.
 */
#include "platform/dialogs.h"

#include <future>
#include <memory>

#include "access/read_allow_list.h"

namespace zd {
namespace {

// Shows a dialog through `show` and waits for the answer it hands to its completion. A completion destroyed
// without an answer breaks the promise: the closed-channel text.
template <class Answer, class Show>
Result<Answer> wait_for(Show show) {
  // Shared because std::function needs a copyable callable and a promise is move-only; when the
  // last copy dies unanswered the promise is broken.
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  show([promise = std::move(promise)](Answer answer) { promise->set_value(std::move(answer)); });
  try {
    // A broken promise makes get throw future_error, which becomes the closed-channel text.
    return future.get();
  } catch (const std::future_error&) {
    return fail(std::string(kClosedChannelText));
  }
}

Result<std::optional<std::filesystem::path>> first_chosen(Result<std::vector<std::filesystem::path>> answer) {
  if (!answer) return fail(std::move(answer.error()));
  // An empty answer is a cancel; of several paths only the first is kept.
  if (answer->empty()) return std::nullopt;
  return std::move(answer->front());
}

}  // namespace

FileFilter media_filter() {
  return {"Media",
          {"mp4", "mov", "m4v", "webm", "mkv", "mp3", "wav", "m4a", "aac", "flac", "png", "jpg", "jpeg", "gif", "webp",
           "pdf", "doc", "docx", "rtf", "txt", "odt"}};
}

ChooserAnswer wait_for_chooser(Dialogs& dialogs, ChooserRequest request) {
  // The reference capture is used only inside the show call, which runs before wait_for returns.
  auto answer = wait_for<ChooserAnswer>(
      [&](auto done) { dialogs.choose(std::move(request), std::function<void(ChooserAnswer)>(std::move(done))); });
  // A dialog that never answered becomes an answer with no paths and the closed-channel error.
  if (!answer) return {.error = std::move(answer.error())};
  return std::move(*answer);
}

Result<std::vector<std::filesystem::path>> choose_and_wait(Dialogs& dialogs, ChooserRequest request) {
  ChooserAnswer answer = wait_for_chooser(dialogs, std::move(request));
  if (answer.error) return fail(std::move(*answer.error));
  return std::move(answer.paths);
}

Result<bool> confirm_and_wait(Dialogs& dialogs, ConfirmRequest request) {
  return wait_for<bool>(
      [&](auto done) { dialogs.confirm(std::move(request), std::function<void(bool)>(std::move(done))); });
}

Result<std::optional<std::filesystem::path>> pick_path(Dialogs& dialogs, ReadAllowList& allow_list, PickTarget target,
                                                       std::string title) {
  ChooserRequest request{.title = std::move(title)};
  if (target == PickTarget::kFolder) {
    request.mode = ChooserMode::kFolder;
  } else {
    request.mode = ChooserMode::kOpenOne;
    request.filters.push_back(media_filter());
  }
  auto chosen = first_chosen(choose_and_wait(dialogs, std::move(request)));
  // Only a real choice is granted, never a cancel or an error; the path itself is answered as the
  // dialog gave it.
  if (chosen && *chosen) allow_read(allow_list, **chosen);
  return chosen;
}

Result<std::optional<std::filesystem::path>> pick_save_path(Dialogs& dialogs, std::string title, std::string default_name,
                                                            std::string filter_name, std::string extension) {
  ChooserRequest request{.mode = ChooserMode::kSave,
                         .title = std::move(title),
                         .filters = {FileFilter{std::move(filter_name), {std::move(extension)}}},
                         .default_name = std::move(default_name)};
  // Nothing is granted here: the save target is only written.
  return first_chosen(choose_and_wait(dialogs, std::move(request)));
}

}  // namespace zd
