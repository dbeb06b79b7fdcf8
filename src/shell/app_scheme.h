#pragma once

#include <utility>

#include <webkit2/webkit2.h>

#include "config/app_context.h"

namespace zd {

// Serves the embedded pages at app://localhost/ from the program's resources; every HTML answer carries the
// configuration's content security policy for that page. The scheme is registered secure, so the pages run in
// a secure context.
class AppScheme {
 public:
  explicit AppScheme(AppConfig config) : config_(std::move(config)) {}

  void register_on(WebKitWebContext* context);

 private:
  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  AppConfig config_;
};

}  // namespace zd
