#pragma once

#include "platform/opener.h"

namespace zd {

// The desktop's default application for the file's type, as GIO finds it (mimeapps.list and the .desktop files of the
// XDG data folders). In place of xdg-open, which without a desktop environment waits for the viewer to end.
class GioOpener final : public Opener {
 public:
  Status open(const std::filesystem::path& file) override;
};

}  // namespace zd
