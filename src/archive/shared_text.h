#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace zd::archive {

// A long text of the catalogue (a thumbnail data URL). Read from index.json it is a view of the file's bytes,
// which it keeps alive, rather than a copy of them: the thumbnails are nearly all of a catalogue's bytes, and a copy
// doubles what a load holds and makes the first load of a process fill that much fresh memory. Made by the program,
// it holds a string of its own. Copies share the bytes, which never change.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string text) {
    auto owned = std::make_shared<const std::string>(std::move(text));
    view_ = *owned;
    owner_ = std::move(owned);
  }
  // `part` of the bytes that `owner` keeps alive.
  SharedText(std::shared_ptr<const void> owner, std::string_view part) : owner_(std::move(owner)), view_(part) {}

  std::string_view view() const { return view_; }
  std::size_t size() const { return view_.size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.view_ == b.view_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view_ == b; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view view_;
};

}  // namespace zd::archive
