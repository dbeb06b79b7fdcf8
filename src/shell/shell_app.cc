#include "shell/shell_app.h"

#include <cstdlib>
#include <thread>

#include "archive/archive_lock.h"
#include "archive/archive_root.h"
#include "archive/catalogue_upkeep.h"
#include "archive/index_file.h"
#include "archive/pending_removals.h"
#include "backup/restore_journal.h"
#include "commands/command_table.h"
#include "moves/move_journal.h"
#include "original/checked_originals.h"
#include "seal/building_package.h"
#include "seal/seal_file.h"
#include "shell/asset_scope.h"
#include "shell/bridge_request.h"
#include "shell/file_drop.h"
#include "shell/instance_lock.h"
#include "shell/navigation_policy.h"
#include "shell/page_recovery.h"
#include "shell/quit_guard.h"
#include "shell/shell_resources.h"
#include "shell/thumbnail_scheme.h"
#include "shell/web_storage.h"
#include "shell/window_state.h"
#include "util/app_data_dir.h"
#include "util/app_identity.h"

namespace zd {
namespace {

constexpr std::size_t kBlockingThreads = 512;
// The name a WebDriver session asks for as its browserName.
constexpr char kAutomationName[] = "zizarodudava";

std::size_t worker_threads() { return std::max(2u, std::thread::hardware_concurrency()); }

// The installed icon from the theme, at every size it has; a build not installed takes the pages' brand shield
// at 32 x 32 (and, without an SVG loader, keeps the system's icon).
void set_window_icon(GtkWindow* window) {
  const std::string icon_name(kBundleId);
  if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon_name.c_str())) {
    gtk_window_set_icon_name(window, icon_name.c_str());
    return;
  }
  register_shell_resources();
  if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource_at_scale(kWindowIconResource, 32, 32, TRUE, nullptr)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
}

// The work area of the monitor the window opens on: the primary one, else the first.
WindowRect main_work_area() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.x, area.y, area.width, area.height};
}

}  // namespace

ShellApp::ShellApp(ShellOptions options)
    : options_(options),
      application_(gtk_application_new(kBundleId.data(), G_APPLICATION_DEFAULT_FLAGS)),
      dialogs_(options.dialogs != nullptr ? options.dialogs : &gtk_dialogs_),
      app_{read_allow_list_, transfer_state_, *dialogs_, events_, key_store_, opener_, proof_unlocks_},
      workers_(worker_threads()),
      blocking_(kBlockingThreads),
      runtime_{app_, command_table(), workers_, blocking_, running_work_},
      bridge_(runtime_, *dialogs_, std::string(kProductName)) {
  g_signal_connect(application_, "activate", G_CALLBACK(on_activate), this);
}

ShellApp::~ShellApp() { g_object_unref(application_); }

Status ShellApp::build(AppConfig config) {
  config_ = std::move(config);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(application_), nullptr, &error)) {
    std::string text = error->message;
    g_error_free(error);
    return fail(std::move(text));
  }
  if (g_application_get_is_remote(G_APPLICATION(application_))) return {};

  auto data_dir = app_data_dir();
  if (!data_dir) return fail(data_dir.error());
  auto lock = lock_instance(*data_dir);
  if (!lock) return fail(lock.error());
  data_dir_ = std::move(*data_dir);
  instance_lock_ = std::move(*lock);
  // What the end of the last run cut off: packages of an asset move go back where the catalogue says they are,
  // packages a restore placed but never filed go, and so do unfinished seals, catalogue saves and writes of the
  // checked originals. Only in an Archive folder this program holds: another program's work there is under way, not
  // cut off.
  if (auto root = archive::archive_root()) {
    auto held = archive::hold_archive_folder(*root);
    if (!held) return fail(std::move(held.error()));
    archive_hold_.emplace(std::move(*held));
    archive::remove_interrupted_catalogue_saves(*root);
    // A catalogue that cannot be read or saved is answered by the commands that need it.
    (void)archive::keep_up_catalogue(*root);
    original::remove_interrupted_checked_originals_writes(*root);
    moves::repair_interrupted_asset_moves(*root);
    backup::repair_interrupted_restores(*root);
    seal::remove_interrupted_seals(*root);
    archive::finish_pending_removals_at_start(*root);
  }
  return {};
}

int ShellApp::run() {
  const int status = g_application_run(G_APPLICATION(application_), 0, nullptr);
  return exit_status_ != 0 ? exit_status_ : status;
}

void ShellApp::on_activate(GApplication*, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  if (shell->set_up_) {
    shell->bring_back_main_window();
    return;
  }
  shell->set_up_ = true;
  if (auto ready = shell->setup(); !ready) {
    g_printerr("%s could not open its window: %s\n", kProductName.data(), ready.error().c_str());
    shell->exit_status_ = 101;
    g_application_quit(G_APPLICATION(shell->application_));
  }
}

Status ShellApp::setup() {
  const WebStorage storage = web_storage(data_dir_);
  clear_stale_web_caches(std::getenv("HOME"), storage);
  create_web_storage_folders(storage);
  auto window = main_window_config(*config_);
  if (!window) return fail(window.error());
  return open_main_window(*window, storage);
}

Status ShellApp::open_main_window(const WindowConfig& window, const WebStorage& storage) {
  WebKitWebsiteDataManager* data_manager =
      webkit_website_data_manager_new("base-data-directory", storage.data_folder.c_str(), "base-cache-directory",
                                      storage.cache_folder.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebBridge::load_page_extension(context);
  scheme_.emplace(*config_);
  scheme_->register_on(context);
  asset_scheme_.emplace(asset_roots(data_dir_, user_special_folders()));
  asset_scheme_->register_on(context);
  register_thumbnail_scheme(context);
  if (options_.automation) enable_automation(context);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "is-controlled-by-automation", options_.automation, nullptr));
  // The pages' own background, shown before their first paint.
  const GdkRGBA background{.red = 6 / 255.0, .green = 10 / 255.0, .blue = 18 / 255.0, .alpha = 1.0};
  webkit_web_view_set_background_color(view_, &background);
#ifndef NDEBUG
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
#endif
  // Driven windows write the pages' console to standard output, where the window tests keep it.
  if (options_.automation) {
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view_), TRUE);
  }
  g_object_unref(content);
  g_object_unref(context);
  bridge_.attach(content, view_, config_->backend);
  keep_to_app_pages(view_);
  reload_page_when_its_process_ends(view_);
  grant_dropped_files(view_, read_allow_list_, events_);
  if (options_.automation) {
    // The driver ends its session by closing the view.
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                       auto* shell = static_cast<ShellApp*>(self);
                       if (shell->main_window_ != nullptr) gtk_widget_destroy(shell->main_window_);
                     }),
                     this);
  }
  events_.set_view(view_);
  // At every change of the mounts the hold follows the Archive root at once, whatever page shows: a drive pulled out
  // from under the Archive folder is let go of then, not at the next command that asks for the root.
  drive_watch_.emplace(events_, [this] { blocking_.submit([] { (void)archive::archive_root(); }); });

  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  // The class in the window's WM_CLASS, which the desktop entry's StartupWMClass names. GTK's start-up sets its
  // own, so it is set here, with the window.
  gdk_set_program_class(std::string(kProductName).c_str());
  main_window_ = gtk_application_window_new(application_);
  gtk_window_set_title(GTK_WINDOW(main_window_), window.title.c_str());
  set_window_icon(GTK_WINDOW(main_window_));
  place_main_window(window);
  g_object_add_weak_pointer(G_OBJECT(main_window_), reinterpret_cast<gpointer*>(&main_window_));
  gtk_container_add(GTK_CONTAINER(main_window_), GTK_WIDGET(view_));
  gtk_dialogs_.set_parent(GTK_WINDOW(main_window_));
  ask_before_closing(GTK_WINDOW(main_window_), running_work_, *dialogs_);

  const std::string start = std::string(kPagesOrigin) + "/" + window.start_page;
  webkit_web_view_load_uri(view_, start.c_str());
  gtk_widget_show_all(main_window_);
  return {};
}

// The window fits the monitor's work area and comes back as the user last left it; what it is when it closes
// is kept for the next start.
void ShellApp::place_main_window(const WindowConfig& window) {
  GtkWindow* gtk_window = GTK_WINDOW(main_window_);
  const std::optional<std::filesystem::path> state_file = window_state_file();
  const std::optional<WindowState> last = state_file ? read_window_state(*state_file) : std::nullopt;
  const WindowPlan plan = plan_main_window({window.width, window.height}, {window.min_width, window.min_height},
                                           main_work_area(), last);
  gtk_window_set_default_size(gtk_window, plan.size.width, plan.size.height);
  GdkGeometry minimum{};
  minimum.min_width = plan.minimum.width;
  minimum.min_height = plan.minimum.height;
  gtk_window_set_geometry_hints(gtk_window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
  if (plan.place) gtk_window_move(gtk_window, plan.place->x, plan.place->y);
  if (plan.maximized) gtk_window_maximize(gtk_window);

  window_state_ = {.frame = plan.place.value_or(WindowRect{0, 0, plan.size.width, plan.size.height}),
                   .maximized = plan.maximized};
  g_signal_connect(main_window_, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) {
                     WindowState& state = static_cast<ShellApp*>(self)->window_state_;
                     if (!state.maximized) {
                       gtk_window_get_position(GTK_WINDOW(widget), &state.frame.x, &state.frame.y);
                       gtk_window_get_size(GTK_WINDOW(widget), &state.frame.width, &state.frame.height);
                     }
                     return FALSE;
                   }),
                   this);
  g_signal_connect(main_window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* event, gpointer self) {
                     static_cast<ShellApp*>(self)->window_state_.maximized =
                         (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
                     return FALSE;
                   }),
                   this);
  if (state_file) {
    g_signal_connect(main_window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                       auto* shell = static_cast<ShellApp*>(self);
                       if (auto written = write_window_state(*window_state_file(), shell->window_state_); !written)
                         g_printerr("The window's size could not be kept: %s\n", written.error().c_str());
                     }),
                     this);
  }
}

// A second launch of the program: the first instance's window comes back, in front and focused.
void ShellApp::bring_back_main_window() {
  if (main_window_ == nullptr) return;
  gtk_window_deiconify(GTK_WINDOW(main_window_));
  gtk_widget_show(main_window_);
  gtk_window_present(GTK_WINDOW(main_window_));
}

void ShellApp::enable_automation(WebKitWebContext* context) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                     WebKitApplicationInfo* info = webkit_application_info_new();
                     webkit_application_info_set_name(info, kAutomationName);
                     webkit_automation_session_set_application_info(session, info);
                     webkit_application_info_unref(info);
                     g_signal_connect(session, "create-web-view",
                                      G_CALLBACK(+[](WebKitAutomationSession*, gpointer shell) -> WebKitWebView* {
                                        return static_cast<ShellApp*>(shell)->view_;
                                      }),
                                      self);
                   }),
                   this);
}

}  // namespace zd
