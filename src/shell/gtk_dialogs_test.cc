#include "shell/gtk_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "access/read_allow_list.h"
#include "base/testing/temp_dir.h"
#include "shell/testing/dialog_windows.h"

namespace zd {
namespace {

using namespace std::chrono_literals;
using testing::message_text;
using testing::visible_dialogs;

// Runs `body` on a thread of its own, as a command body on the pool would, while the GTK loop runs here and
// `act` is offered each visible dialog until it handles one. A dialog can refuse an answer it was given (a file
// chooser still loading its folder), so `act` is offered again after a pause while the body still waits. At the
// deadline every dialog still shown is answered as its window's close button would, which ends the body's wait
// (destroying a native chooser's dialog would not), and the test fails with what was still shown.
template <class Answer>
Answer while_dialog(std::function<Answer()> body, std::function<bool(GtkWindow*)> act) {
  std::packaged_task<Answer()> task(std::move(body));
  auto answer = task.get_future();
  std::thread worker(std::move(task));
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto next_offer = std::chrono::steady_clock::now();
  while (answer.wait_for(0s) != std::future_status::ready) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      for (GtkWindow* dialog : visible_dialogs()) {
        ADD_FAILURE() << "dialog still shown at the deadline: " << G_OBJECT_TYPE_NAME(dialog) << " \""
                      << (gtk_window_get_title(dialog) ? gtk_window_get_title(dialog) : "") << '"';
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
      }
      while (answer.wait_for(0s) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
      break;
    }
    if (now < next_offer) continue;
    for (GtkWindow* dialog : visible_dialogs()) {
      if (act(dialog)) {
        next_offer = now + 1s;
        break;
      }
    }
  }
  worker.join();
  return answer.get();
}

// The glob patterns of a chooser's filters, in order.
std::vector<std::string> patterns_of(GtkFileFilter* filter) {
  std::vector<std::string> patterns;
  GVariant* description = gtk_file_filter_to_gvariant(filter);
  GVariantIter* rules = nullptr;
  const char* name = nullptr;
  g_variant_get(description, "(&sa(us))", &name, &rules);
  guint32 kind = 0;
  const char* pattern = nullptr;
  while (g_variant_iter_loop(rules, "(u&s)", &kind, &pattern)) patterns.emplace_back(pattern);
  g_variant_iter_free(rules);
  g_variant_unref(description);
  return patterns;
}

std::vector<GtkFileFilter*> filters_of(GtkFileChooser* chooser) {
  std::vector<GtkFileFilter*> filters;
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* item = list; item != nullptr; item = item->next) filters.push_back(GTK_FILE_FILTER(item->data));
  g_slist_free(list);
  return filters;
}

bool shows(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

// Selects `path` and accepts it. The chooser loads its folder in the background: it answers once it has selected
// the file, and says whether it has.
bool accept_when_selected(GtkFileChooser* chooser, const std::filesystem::path& path) {
  gtk_file_chooser_select_filename(chooser, path.c_str());
  gchar* selected = gtk_file_chooser_get_filename(chooser);
  const bool ready = selected != nullptr && path == selected;
  g_free(selected);
  if (ready) gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  return ready;
}

class GtkDialogsTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  GtkDialogs dialogs_;
  ReadAllowList allow_list_;
};

TEST_F(GtkDialogsTest, MediaFileChooserFiltersWithoutCaseAndGrantsTheChoice) {
  testing::write_file(dir_ / "clip.MP4", "x");
  auto picked = while_dialog<Result<std::optional<std::filesystem::path>>>(
      [&] { return pick_path(dialogs_, allow_list_, PickTarget::kMediaFile, "Choose media"); },
      [&](GtkWindow* dialog) {
        if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_STREQ(gtk_window_get_title(dialog), "Choose media");
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
        const auto filters = filters_of(chooser);
        EXPECT_EQ(filters.size(), 1u);
        if (filters.size() != 1) return false;
        EXPECT_STREQ(gtk_file_filter_get_name(filters[0]), "Media");
        const auto patterns = patterns_of(filters[0]);
        EXPECT_EQ(patterns.size(), 21u);
        EXPECT_EQ(patterns.front(), "*.[mM][pP]4");
        EXPECT_EQ(patterns.back(), "*.[oO][dD][tT]");
        EXPECT_TRUE(shows(filters[0], "CLIP.MP4"));
        EXPECT_TRUE(shows(filters[0], "scan.Jpeg"));
        EXPECT_FALSE(shows(filters[0], "notes.md"));
        return accept_when_selected(chooser, dir_ / "clip.MP4");
      });
  ASSERT_TRUE(picked && *picked) << (picked ? "cancelled" : picked.error());
  EXPECT_EQ(**picked, dir_ / "clip.MP4");
  bool granted = false;
  allow_list_.with_paths([&](ReadAllowList::Paths& paths) { granted = paths.contains(std::filesystem::canonical(dir_ / "clip.MP4")); });
  EXPECT_TRUE(granted);
}

// Files chosen together: all of a folder's files selected at once, answered in the chooser's order.
TEST_F(GtkDialogsTest, ManyFilesChooserAnswersEveryChosenFile) {
  testing::write_file(dir_ / "a.jpg", "a");
  testing::write_file(dir_ / "b.pdf", "b");
  auto answer = while_dialog<ChooserAnswer>(
      [&] { return wait_for_chooser(dialogs_, {.mode = ChooserMode::kOpenMany, .title = "Choose files to seal"}); },
      [&](GtkWindow* dialog) {
        if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        EXPECT_TRUE(filters_of(chooser).empty());
        gtk_file_chooser_set_current_folder(chooser, dir_.path().c_str());
        gtk_file_chooser_select_all(chooser);
        // The chooser loads its folder in the background: answer once both files are selected.
        GSList* selected = gtk_file_chooser_get_filenames(chooser);
        const bool ready = g_slist_length(selected) == 2;
        g_slist_free_full(selected, g_free);
        if (ready) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return ready;
      });
  EXPECT_EQ(answer.error, std::nullopt);
  EXPECT_EQ(answer.paths, (std::vector<std::filesystem::path>{dir_ / "a.jpg", dir_ / "b.pdf"}));
}

std::filesystem::path current_folder(GtkFileChooser* chooser) {
  gchar* folder = gtk_file_chooser_get_current_folder(chooser);
  std::filesystem::path path = folder == nullptr ? "" : folder;
  g_free(folder);
  return path;
}

// A dialog opens in the user's own folders, never the program's working folder, and then where they chose last.
TEST_F(GtkDialogsTest, AFileDialogOpensInDocumentsThenWhereTheUserChoseLast) {
  testing::write_file(dir_ / "a.jpg", "a");
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  std::error_code error;
  const std::filesystem::path first =
      documents != nullptr && std::filesystem::is_directory(documents, error) ? documents : g_get_home_dir();
  std::vector<std::filesystem::path> opened_in;
  for (int round = 0; round < 2; ++round) {
    bool seen = false;
    const auto answer = while_dialog<ChooserAnswer>(
        [&] { return wait_for_chooser(dialogs_, {.mode = ChooserMode::kOpenOne, .title = "Open proof"}); },
        [&](GtkWindow* dialog) {
          if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
          auto* chooser = GTK_FILE_CHOOSER(dialog);
          // Where it opened, once it has loaded, before the choice below moves it.
          if (!seen) {
            const auto folder = current_folder(chooser);
            if (folder.empty()) return false;
            opened_in.push_back(folder);
            seen = true;
          }
          return accept_when_selected(chooser, dir_ / "a.jpg");
        });
    EXPECT_EQ(answer.paths, std::vector<std::filesystem::path>{dir_ / "a.jpg"});
  }
  ASSERT_EQ(opened_in.size(), 2u);
  EXPECT_EQ(opened_in[0], first);
  EXPECT_NE(opened_in[0], std::filesystem::current_path());
  EXPECT_EQ(opened_in[1], dir_.path());
}

// The chooser asks for local files only, yet an item without a path of this computer can still arrive (through
// a portal); with that request lifted here, a resource of GTK itself stands for one.
TEST_F(GtkDialogsTest, AChosenItemThatIsNoLocalFileAnswersTheError) {
  bool asked_for_local_files = false;
  auto answer = while_dialog<ChooserAnswer>(
      [&] { return wait_for_chooser(dialogs_, {.mode = ChooserMode::kOpenMany, .title = "Choose files to seal"}); },
      [&](GtkWindow* dialog) {
        if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        if (gtk_file_chooser_get_local_only(chooser)) {
          asked_for_local_files = true;
          gtk_file_chooser_set_local_only(chooser, FALSE);
        }
        gtk_file_chooser_select_uri(chooser, "resource:///org/gtk/libgtk/cursor/dnd-copy.png");
        GSList* selected = gtk_file_chooser_get_uris(chooser);
        const bool ready = g_slist_length(selected) == 1;
        g_slist_free_full(selected, g_free);
        if (ready) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        return ready;
      });
  EXPECT_TRUE(asked_for_local_files);
  EXPECT_EQ(answer.error, kNotLocalChoiceText);
  EXPECT_TRUE(answer.paths.empty());
}

TEST_F(GtkDialogsTest, CancellingAFolderChooserAnswersNone) {
  auto picked = while_dialog<Result<std::optional<std::filesystem::path>>>(
      [&] { return pick_path(dialogs_, allow_list_, PickTarget::kFolder, "Backup this Archive"); },
      [](GtkWindow* dialog) {
        if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
        EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialog)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
        EXPECT_TRUE(filters_of(GTK_FILE_CHOOSER(dialog)).empty());
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
      });
  ASSERT_TRUE(picked);
  EXPECT_EQ(*picked, std::nullopt);
}

// Only the chooser's set-up is checked here: accepting a save chooser depends on how fast it loads its folder,
// and the answer goes through the same code as the media chooser's.
TEST_F(GtkDialogsTest, SaveChooserOffersTheDefaultNameAndOneFilter) {
  auto saved = while_dialog<Result<std::optional<std::filesystem::path>>>(
      [&] { return pick_save_path(dialogs_, "Save certificate", "Seal 1.pdf", "PDF certificate", "pdf"); },
      [&](GtkWindow* dialog) {
        if (!GTK_IS_FILE_CHOOSER(dialog)) return false;
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        EXPECT_STREQ(gtk_window_get_title(dialog), "Save certificate");
        EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_SAVE);
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        gchar* name = gtk_file_chooser_get_current_name(chooser);
        EXPECT_STREQ(name, "Seal 1.pdf");
        g_free(name);
        const auto filters = filters_of(chooser);
        EXPECT_EQ(filters.size(), 1u);
        if (filters.size() == 1) {
          EXPECT_STREQ(gtk_file_filter_get_name(filters[0]), "PDF certificate");
          EXPECT_EQ(patterns_of(filters[0]), std::vector<std::string>{"*.[pP][dD][fF]"});
        }
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return true;
      });
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, std::nullopt);
}

TEST_F(GtkDialogsTest, ConfirmIsTrueOnlyForTheConfirmButton) {
  const ConfirmRequest request{.level = MessageLevel::kWarning,
                               .title = "Replace the signing key?",
                               .text = "New proofs are signed with the new key.",
                               .confirm_label = "Replace the key",
                               .cancel_label = "Keep this key"};
  for (const auto& [response, expected] : {std::pair{GTK_RESPONSE_OK, true}, std::pair{GTK_RESPONSE_CANCEL, false},
                                           std::pair{GTK_RESPONSE_DELETE_EVENT, false}}) {
    auto confirmed = while_dialog<Result<bool>>([&] { return confirm_and_wait(dialogs_, request); },
                                                [&, response = response](GtkWindow* dialog) {
                                                  if (!GTK_IS_MESSAGE_DIALOG(dialog)) return false;
                                                  EXPECT_STREQ(gtk_window_get_title(dialog), "Replace the signing key?");
                                                  EXPECT_EQ(message_text(dialog), request.text);
                                                  GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
                                                  GtkWidget* cancel =
                                                      gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
                                                  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(ok)), "Replace the key");
                                                  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(cancel)), "Keep this key");
                                                  gtk_dialog_response(GTK_DIALOG(dialog), response);
                                                  return true;
                                                });
    EXPECT_EQ(confirmed.value(), expected) << response;
  }
}

TEST_F(GtkDialogsTest, ADialogThatGoesAwayUnansweredClosesTheChannel) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  dialogs_.set_parent(GTK_WINDOW(window));
  auto confirmed = while_dialog<Result<bool>>([&] { return confirm_and_wait(dialogs_, {.title = "Delete?"}); },
                                              [&](GtkWindow* dialog) {
                                                if (!GTK_IS_MESSAGE_DIALOG(dialog)) return false;
                                                gtk_widget_destroy(window);  // takes its dialogs along
                                                return true;
                                              });
  EXPECT_EQ(confirmed.error(), "receiving on a closed channel");

  // Later dialogs still open without the parent.
  auto answered = while_dialog<bool>(
      [&] {
        std::promise<void> shown;
        dialogs_.message({.title = "Saved", .text = "Saved."}, [&] { shown.set_value(); });
        return shown.get_future().wait_for(20s) == std::future_status::ready;
      },
      [](GtkWindow* dialog) {
        if (!GTK_IS_MESSAGE_DIALOG(dialog)) return false;
        EXPECT_EQ(message_text(dialog), "Saved.");
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        return true;
      });
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace zd
