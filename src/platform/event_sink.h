#pragma once

#include <string>
#include <string_view>

namespace zd {

// Events to the pages: a kebab-case name and a compact JSON payload, delivered to every window.
class EventSink {
 public:
  virtual ~EventSink() = default;

  // May be called from any thread; returns at once. A failure to deliver is ignored.
  virtual void emit(std::string_view name, std::string payload_json) = 0;
};

}  // namespace zd
