#include "shell/main_thread.h"

#include <glib.h>

namespace zd {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void run_on_main_thread(std::function<void()> task) {
  GMainContext* main = g_main_context_default();
  if (g_main_context_is_owner(main)) {
    task();
    return;
  }
  // Never run here, even when the loop is idle: GTK belongs to its own thread.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), delete_task);
  g_source_attach(source, main);
  g_source_unref(source);
}

}  // namespace zd
