#pragma once

#include <webkit2/webkit2.h>

#include "platform/event_sink.h"

namespace zd {

// Delivers events to the pages of the main view, through window.__bridge, with the payload passed as an
// argument and never spliced into script text.
class WebEventSink : public EventSink {
 public:
  WebEventSink();
  ~WebEventSink() override;
  WebEventSink(const WebEventSink&) = delete;
  WebEventSink& operator=(const WebEventSink&) = delete;

  // On the GTK thread, once the view exists.
  void set_view(WebKitWebView* view);

  void emit(std::string_view name, std::string payload_json) override;

 private:
  GWeakRef view_;  // only touched on the GTK thread
};

}  // namespace zd
