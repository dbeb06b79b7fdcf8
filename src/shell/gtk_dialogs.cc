/*
 * Shows GTK file choosers and message dialogs for the Dialogs interface without blocking the
 * caller. Each public call queues its work with run_on_main_thread, which builds the dialog,
 * stores the caller's completion on the dialog object and shows it. The dialog's response handler
 * takes the completion back off the dialog, releases the dialog, and then calls the completion.
 * parent_ and last_folder_ are used only inside those queued lambdas, and a chooser's answer
 * updates last_folder_ for the next chooser.
 */
#include "shell/gtk_dialogs.h"

#include <cctype>
#include <memory>

#include "shell/dialog_folder.h"
#include "shell/main_thread.h"

namespace zd {
namespace {

// GTK 3 matches filter patterns with case; extensions must match without.
std::string any_case_pattern(std::string_view extension) {
  // For extension "Mp4" the result is "*.[mM][pP]4": each letter becomes a lower-then-upper
  // bracket pair, and digits and other bytes are kept as they are.
  std::string pattern = "*.";
  for (const char c : extension) {
    // The cast to unsigned char keeps std::isalpha and the case functions defined for bytes above
    // 127, which a negative char would make undefined.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte)) {
      pattern.append({'[', static_cast<char>(std::tolower(byte)), static_cast<char>(std::toupper(byte)), ']'});
    } else {
      pattern.push_back(c);
    }
  }
  return pattern;
}

// Both open modes map to GTK's open action; kOpenMany differs only by the select-multiple flag
// that choose sets.
GtkFileChooserAction chooser_action(ChooserMode mode) {
  switch (mode) {
    case ChooserMode::kFolder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case ChooserMode::kSave:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case ChooserMode::kOpenOne:
    case ChooserMode::kOpenMany:
      break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

// Warning and error keep their own type whatever question says; only the info level becomes GTK's
// question type, as confirm asks.
GtkMessageType message_type(MessageLevel level, bool question) {
  switch (level) {
    case MessageLevel::kWarning:
      return GTK_MESSAGE_WARNING;
    case MessageLevel::kError:
      return GTK_MESSAGE_ERROR;
    case MessageLevel::kInfo:
      break;
  }
  return question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
}

// A completion kept on its dialog: freed with the dialog, so a dialog that goes away unanswered (the window
// closed) drops it, and the waiting side sees a closed channel.
template <class Done>
Done* keep_completion(gpointer dialog, Done done) {
  // The completion lives on the heap, owned by the dialog's data slot, whose destroy notify
  // deletes it when the slot is cleared or the dialog is finalized.
  auto* kept = new Done(std::move(done));
  g_object_set_data_full(G_OBJECT(dialog), "zd-completion", kept, [](gpointer data) { delete static_cast<Done*>(data); });
  return kept;
}

template <class Done>
Done* completion_of(gpointer dialog) {
  // Returns the pointer without taking ownership; it is null once the slot has been cleared.
  return static_cast<Done*>(g_object_get_data(G_OBJECT(dialog), "zd-completion"));
}

using ChooserDone = std::function<void(ChooserAnswer)>;
using ConfirmDone = std::function<void(bool)>;
using MessageDone = std::function<void()>;

// The chosen files in the chooser's order, up to the first that is no local file.
ChooserAnswer chosen_paths(GtkFileChooser* chooser) {
  // Paths gathered before a non-local item stay in the answer next to the error.
  ChooserAnswer answer;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item != nullptr; item = item->next) {
    char* path = g_file_get_path(G_FILE(item->data));
    // g_file_get_path gives null for a file with no local path, such as a resource URI.
    if (path == nullptr) {
      answer.error = std::string(kNotLocalChoiceText);
      break;
    }
    answer.paths.emplace_back(path);
    g_free(path);
  }
  // Releases each GFile reference and the list itself, also after the break above.
  g_slist_free_full(files, g_object_unref);
  return answer;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer) {
  ChooserAnswer answer;
  // Any response other than accept leaves the answer empty, with no paths and no error.
  if (response == GTK_RESPONSE_ACCEPT) answer = chosen_paths(GTK_FILE_CHOOSER(dialog));
  // Moved out before the slot is cleared, because clearing runs the destroy notify that deletes
  // the stored function.
  ChooserDone done = std::move(*completion_of<ChooserDone>(dialog));
  g_object_set_data(G_OBJECT(dialog), "zd-completion", nullptr);
  // Drops the reference from gtk_file_chooser_native_new, so done runs with the dialog already
  // released.
  g_object_unref(dialog);
  done(std::move(answer));
}

void on_message_response(GtkDialog* dialog, gint, gpointer) {
  MessageDone done = std::move(*completion_of<MessageDone>(dialog));
  // Destroying the dialog takes its data slot and the stored function with it, which is why done
  // was moved out first.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  done();
}

void on_confirm_response(GtkDialog* dialog, gint response, gpointer) {
  // Escape and the close button answer "no" like the cancel button.
  ConfirmDone done = std::move(*completion_of<ConfirmDone>(dialog));
  gtk_widget_destroy(GTK_WIDGET(dialog));
  done(response == GTK_RESPONSE_OK);
}

GtkWidget* new_message_dialog(GtkWindow* parent, GtkMessageType type, GtkButtonsType buttons, const std::string& title,
                              const std::string& text) {
  // The "%s" format shows percent signs in the text literally. With DESTROY_WITH_PARENT,
  // destroying the parent takes the dialog along, which frees the completion unanswered.
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type, buttons,
                                             "%s", text.c_str());
  // An empty title keeps GTK's default title.
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  return dialog;
}

}  // namespace

void GtkDialogs::set_parent(GtkWindow* parent) {
  parent_ = parent;
  // The weak pointer sets parent_ back to null when the window is finalized, so later dialogs open
  // with no parent.
  g_object_add_weak_pointer(G_OBJECT(parent), reinterpret_cast<gpointer*>(&parent_));
}

void GtkDialogs::choose(ChooserRequest request, std::function<void(ChooserAnswer)> done) {
  run_on_main_thread([this, request = std::move(request), done = std::move(done)]() mutable {
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), parent_, chooser_action(request.mode), nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.mode == ChooserMode::kOpenMany);
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // A missing documents folder is passed as an empty string; an empty result leaves the chooser
    // at GTK's own starting folder.
    const auto start = dialog_start_folder(last_folder_, documents == nullptr ? "" : documents, g_get_home_dir());
    if (!start.empty()) gtk_file_chooser_set_current_folder(chooser, start.c_str());
    for (const FileFilter& filter : request.filters) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      // All of a filter's extensions go into that one filter, so a file matching any of them is
      // shown.
      for (const std::string& extension : filter.extensions)
        gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
      gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
    if (request.mode == ChooserMode::kSave) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      gtk_file_chooser_set_current_name(chooser, request.default_name.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // The completion captures this, so the GtkDialogs must outlive any chooser still open. It
    // records the folder before calling the caller's done.
    keep_completion(dialog, ChooserDone([this, done = std::move(done)](ChooserAnswer answer) {
      remember_folder(answer);
      done(std::move(answer));
    }));
    // Connected after the completion is stored, so the handler always finds one.
    g_signal_connect(dialog, "response", G_CALLBACK(on_chooser_response), nullptr);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

void GtkDialogs::remember_folder(const ChooserAnswer& answer) {
  // Only the first path decides the folder; an answer with no paths leaves last_folder_ as it was.
  if (!answer.paths.empty()) last_folder_ = folder_of_choice(answer.paths.front());
}

void GtkDialogs::message(MessageRequest request, std::function<void()> done) {
  run_on_main_thread([this, request = std::move(request), done = std::move(done)]() mutable {
    GtkWidget* dialog =
        new_message_dialog(parent_, message_type(request.level, false), GTK_BUTTONS_OK, request.title, request.text);
    keep_completion(dialog, MessageDone(std::move(done)));
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), nullptr);
    gtk_widget_show(dialog);
  });
}

void GtkDialogs::confirm(ConfirmRequest request, std::function<void(bool)> done) {
  run_on_main_thread([this, request = std::move(request), done = std::move(done)]() mutable {
    GtkWidget* dialog =
        new_message_dialog(parent_, message_type(request.level, true), GTK_BUTTONS_NONE, request.title, request.text);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), request.confirm_label.c_str(), GTK_RESPONSE_OK);
    // Enter, and the default focus, pick the cancel button.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    keep_completion(dialog, ConfirmDone(std::move(done)));
    g_signal_connect(dialog, "response", G_CALLBACK(on_confirm_response), nullptr);
    gtk_widget_show(dialog);
  });
}

}  // namespace zd
