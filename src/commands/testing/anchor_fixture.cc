/*
 * Builds a command fixture on the real keyring together with a loopback relay that has one-second
 * timeouts, then points the process-wide core settings at that relay so anchor checks reach it;
 * the destructor clears the override. The helpers seal a video through the program and read back
 * its package folder, a package record or its catalogue entry. They throw on any failure, so a
 * test stops at the first one.
 */
#include "commands/testing/anchor_fixture.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "archive/index_file.h"
#include "archive/package_dirs.h"
#include "commands/testing/sealing.h"
#include "config/core_settings.h"
#include "package/package_entries.h"
#include "package/package_envelope.h"

namespace zd::testing {

using namespace std::chrono_literals;

// `relay` is built here before the body reads its settings, and `program` is built first as a
// member declared before it.
AnchorFixture::AnchorFixture() : program({}, KeyStoreKind::kKeyring), relay(anchor::HttpsTimeouts{1s, 1s}) {
  const auto settings = relay.settings();
  // The override is process-wide and stays in force until the destructor passes `std::nullopt`.
  // The proof page address is left empty.
  override_core_settings(CoreSettings{.backend = {settings.base_address, settings.publishable_key},
                                      .backend_domain = settings.backend_domain,
                                      .proof_page_url = {}});
}

AnchorFixture::~AnchorFixture() { override_core_settings(std::nullopt); }

archive::Asset AnchorFixture::seal(const std::string& content) {
  // Uses the same filename on every call; `seal_new_file` puts each file in its own fresh folder.
  auto sealed = seal_new_file(program, "clip.mov", content);
  if (!sealed) throw std::runtime_error(sealed.error());
  return std::move(sealed->asset);
}

std::filesystem::path AnchorFixture::package(std::string_view id) const {
  // `value()` throws when no package folder can be named for the id.
  return archive::default_package_dir(root(), id).value();
}

nlohmann::json AnchorFixture::entry(std::string_view id, std::string_view name) const {
  // Opens the package anew on each call, so the record reflects what is on disk now rather than a
  // cached copy.
  return read_package_json(open_package(package(id)).value(), name).value();
}

archive::Asset AnchorFixture::catalogue_asset(std::string_view id) const {
  const auto index = archive::snapshot_index(root()).value();
  // Matches on `Asset::id` through a projection; the first asset with that id is returned.
  const auto asset = std::ranges::find(index.assets, id, &archive::Asset::id);
  if (asset == index.assets.end()) throw std::runtime_error("no such asset");
  return *asset;
}

}  // namespace zd::testing
