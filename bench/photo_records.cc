/*
 * Builds the benchmark's photo records by running the program's own commands, then loading what
 * they saved. seal_photos seals the camera-like photos into one Archive through a headless
 * CommandFixture, tags and titles each one, and then reads back the saved index and tags text.
 * sealed_photo_records does this once per process. grown_photo_records copies those records in
 * turn up to a requested count, giving each copy a new id and digest and the tags of its source,
 * then writes the tags text again.
 */
#include "photo_records.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "archive/index_file.h"
#include "archive/tags_file.h"
#include "commands/testing/command_fixture.h"
#include "commands/testing/sealing.h"
#include "forked_timing.h"
#include "generated_catalogue.h"
#include "photographs.h"

namespace zd::bench {
namespace {

constexpr std::string_view kTitles[] = {"The harbour at dawn", "Grandma's garden in June", "First day of school",
                                        "Snow on the old bridge", "Market street, Saturday", "The long table"};

// Runs one command and prints its error to stderr before the check fails, so a failed run names
// both the command and the program's reason.
void call(testing::CommandFixture& program, std::string_view command, nlohmann::json arguments) {
  const auto answer = program.call(command, std::move(arguments));
  if (!answer) std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(command.size()), command.data(), answer.error().c_str());
  check(answer.has_value(), "a command on the sealed photos failed");
}

PhotoRecords seal_photos() {
  const auto photos = camera_photos(kSealedPhotos);
  check(photos.size() == kSealedPhotos, "the camera-like photos could not be made");
  testing::CommandFixture program;
  // A fixed starting state shared by uuid_like and chosen_tags for every photo in this run.
  std::uint64_t state = 0x5851F42D4C957F2Dull;
  const testing::SealTarget target{.collection_id = uuid_like(state), .collection_name = "Family photos"};
  for (std::size_t i = 0; i < photos.size(); ++i) {
    const auto sealed = testing::seal_through_command(program, photos[i], target);
    if (!sealed) std::fprintf(stderr, "%s: %s\n", photos[i].c_str(), sealed.error().c_str());
    check(sealed.has_value(), "a camera-like photo could not be sealed");
    const std::string& id = sealed->asset.id;
    call(program, "update_archive_tags", {{"assetId", id}, {"tags", chosen_tags(state)}, {"merge", false}});
    // Every one titled, one in four described.
    const std::string title = std::string(kTitles[i % std::size(kTitles)]) + " " + std::to_string(i + 1);
    // Only i = 0, 4, 8, … 148 get a description, which is 38 of the 150 photos; the others are
    // sent an empty one.
    const std::string description = i % 4 == 0 ? "From the east pier, before the boats left for the day." : "";
    call(program, "update_archive_asset_meta", {{"assetId", id}, {"title", title}, {"description", description}});
  }
  const std::filesystem::path root = program.default_archive_root();
  // Held from here until the return, so the index load and the tags read both happen under the
  // archive's index lock.
  std::lock_guard lock(archive::INDEX_LOCK);
  auto index = archive::load_index(root);
  check(index.has_value(), "the sealed photos' catalogue could not be loaded");
  auto tags = archive::read_tags_text(root);
  check(tags.has_value(), "the sealed photos' tags could not be read");
  return {std::move(*index), std::move(*tags)};
}

}  // namespace

const PhotoRecords& sealed_photo_records() {
  // A function-local static: the first caller seals the photos, and the language makes concurrent
  // first calls wait for that one initialisation.
  static const PhotoRecords sealed = seal_photos();
  return sealed;
}

PhotoRecords grown_photo_records(std::size_t count) {
  const PhotoRecords& sealed = sealed_photo_records();
  // tags.json is read as a map from asset id to its tag list, which is the key that copies look up
  // by source id.
  const auto sealed_tags = nlohmann::json::parse(sealed.tags).get<std::map<std::string, std::vector<std::string>>>();
  // Copies the whole index, so libraries, collections and Archives stay as sealed; only the assets
  // are replaced.
  PhotoRecords grown{sealed.index, {}};
  auto& assets = grown.index.assets;
  assets.clear();
  assets.reserve(count);
  std::map<std::string, std::vector<std::string>> tags;
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  for (std::size_t i = 0; i < count; ++i) {
    // Sources are taken in turn; with 150 sealed assets, copy 151 (i = 150) repeats asset 0.
    const archive::Asset& source = sealed.index.assets[i % sealed.index.assets.size()];
    archive::Asset& copy = assets.emplace_back(source);
    copy.id = uuid_like(state);
    copy.sha256 = random_text(state, "0123456789abcdef", 64);
    // A copy gets a tags entry only when its source had one, keyed by the copy's new id.
    if (const auto found = sealed_tags.find(source.id); found != sealed_tags.end()) tags[copy.id] = found->second;
  }
  grown.tags = tags_file_text(tags);
  return grown;
}

}  // namespace zd::bench
