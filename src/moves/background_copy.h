#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "base/result.h"
#include "platform/event_sink.h"

namespace zd::moves {

// A copy run on a thread of its own, whose events are held until the caller's thread passes them on: copies run
// side by side while their events still arrive copy by copy, in the order the caller takes them. Destroying it
// waits for the copy.
class BackgroundCopy {
 public:
  using Copy = std::function<Status(EventSink& events)>;

  explicit BackgroundCopy(Copy copy);
  BackgroundCopy(const BackgroundCopy&) = delete;
  BackgroundCopy& operator=(const BackgroundCopy&) = delete;

  // Passes the copy's events on to `events` (none: drops them) as they come, until the copy ends; answers it.
  Status finish(EventSink* events);

 private:
  class Held final : public EventSink {
   public:
    explicit Held(BackgroundCopy& owner) : owner_(owner) {}
    void emit(std::string_view name, std::string payload_json) override;

   private:
    BackgroundCopy& owner_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, std::string>> held_;
  std::optional<Status> result_;
  Held events_{*this};
  std::jthread thread_;  // last: it starts once the rest is made, and is joined first
};

}  // namespace zd::moves
