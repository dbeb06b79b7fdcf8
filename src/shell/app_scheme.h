#pragma once

#include <map>
#include <string>

#include <webkit2/webkit2.h>

#include "config/app_context.h"

namespace zd {

// Serves the embedded pages at app://localhost/ from the program's resources, HTML with its content
// security policy. The scheme is registered secure, so the pages run in a secure context.
class AppScheme {
 public:
  explicit AppScheme(const AppConfig& config);

  void register_on(WebKitWebContext* context);

 private:
  struct PageFile {
    std::string content_type;
    std::string body;
  };

  static void on_request(WebKitURISchemeRequest* request, gpointer self);
  void answer(WebKitURISchemeRequest* request) const;

  std::map<std::string, PageFile, std::less<>> files_;  // by path, e.g. "/index.html"
};

}  // namespace zd
