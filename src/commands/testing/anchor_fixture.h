#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "anchor_verify/testing/relay_stand_in.h"
#include "archive/records.h"
#include "base/result.h"
#include "commands/testing/command_fixture.h"

namespace zd::testing {

// A headless program on the desktop's real keyring whose anchor checks go to a loopback relay stand-in.
class AnchorFixture {
 public:
  AnchorFixture();
  ~AnchorFixture();
  AnchorFixture(const AnchorFixture&) = delete;
  AnchorFixture& operator=(const AnchorFixture&) = delete;

  // A new seal of `content` (a video), sealed through the program, as the catalogue filed it.
  archive::Asset seal(const std::string& content);

  Result<std::string> call(std::string_view name, nlohmann::json args) { return program.call(name, std::move(args)); }

  std::filesystem::path root() const { return program.default_archive_root(); }
  std::filesystem::path package(std::string_view id) const;
  // A record of the asset's package, opened afresh.
  nlohmann::json entry(std::string_view id, std::string_view name) const;
  // The asset as the catalogue on disk holds it.
  archive::Asset catalogue_asset(std::string_view id) const;

  CommandFixture program;
  anchor::testing::RelayStandIn relay;
};

}  // namespace zd::testing
