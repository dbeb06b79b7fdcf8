/*
 * Builds a catalogue and a tags text that are identical on every run by threading one xorshift
 * state, by reference, through every helper. Each call advances the shared state, so the order of
 * calls and the number of draws decide every later byte. Adding, removing or reordering a draw
 * changes all the records after it. Catalogue and tags start from separate seeds, so one does not
 * shift the other.
 */
#include "generated_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"

namespace zd::bench {
using archive::ArchiveIndex;
using archive::Asset;

std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  // A state of zero would stay zero forever; both seeds used here are nonzero.
  state ^= state << 17;
  return state;
}

std::string random_text(std::uint64_t& state, std::string_view alphabet, std::size_t length) {
  std::string text(length, ' ');
  // One draw per character, taken modulo the alphabet's size, so the alphabet must not be empty.
  for (char& c : text) c = alphabet[next_random(state) % alphabet.size()];
  return text;
}

std::string uuid_like(std::uint64_t& state) {
  std::string hex = random_text(state, "0123456789abcdef", 32);
  // All 32 hex characters are drawn, but those at offsets 12 and 16 are replaced by the fixed '4'
  // and 'a', which gives the 8-4-4-4-12 form.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-a" + hex.substr(17, 3) + "-" +
         hex.substr(20, 12);
}

std::vector<std::string> chosen_tags(std::uint64_t& state) {
  static constexpr std::string_view kWords[] = {"family", "holiday", "2026", "beach", "birthday", "garden",
                                                "work",   "friends", "city", "winter", "school",   "food"};
  std::vector<std::string> chosen;
  // The count is 3, 4 or 5. A word already chosen is drawn again, which is possible because the
  // table holds 12 distinct words.
  const std::size_t count = 3 + next_random(state) % 3;
  while (chosen.size() < count) {
    const std::string word(kWords[next_random(state) % std::size(kWords)]);
    if (std::ranges::find(chosen, word) == chosen.end()) chosen.push_back(word);
  }
  return chosen;
}

ArchiveIndex generated_catalogue(std::size_t asset_count, std::size_t thumbnail_bytes) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  ArchiveIndex index;
  index.version = 2;
  // The 20 collections take their draws before any asset, and asset i joins collection i % 20.
  for (int i = 0; i < 20; ++i) {
    index.collections.push_back(
        archive::new_collection(uuid_like(state), "Collection " + std::to_string(i), std::nullopt));
  }
  index.assets.reserve(asset_count);
  for (std::size_t i = 0; i < asset_count; ++i) {
    const std::string number = std::to_string(1000 + i);
    // One file in ten a phone video, the rest camera photos.
    const bool video = i % 10 == 9;
    Asset asset;
    asset.id = uuid_like(state);
    asset.collection_id = index.collections[i % index.collections.size()].id;
    asset.archive_id = uuid_like(state);
    asset.filename = video ? "VID_" + number + ".mp4" : "IMG_" + number + ".jpg";
    // Sizes fall between 2,000,000 and 6,999,999 bytes.
    asset.byte_size = 2'000'000 + next_random(state) % 5'000'000;
    asset.media_kind = video ? "video" : "image";
    asset.mime_type = video ? "video/mp4" : "image/jpeg";
    asset.sha256 = random_text(state, "0123456789abcdef", 64);
    asset.sealed_at = "2026-03-14T09:26:53.589Z";
    // One in five anchored.
    const bool anchored = i % 5 == 0;
    asset.seal_status = anchored ? archive::kAnchoredPolygon : archive::kSealedLocal;
    // Only anchored assets draw a reference, so anchoring also moves every later draw.
    if (anchored) asset.anchor_reference = "0x" + random_text(state, "0123456789abcdef", 64);
    asset.width = video ? 1920 : 4032;
    asset.height = video ? 1080 : 3024;
    // Durations run from 0 to 99.999 seconds, in steps of a millisecond.
    if (video) asset.duration_seconds = static_cast<double>(next_random(state) % 100000) / 1000;
    // Thumbnail text is drawn only when asked for, so ids and hashes of later assets differ
    // between a size of 0 and any other size.
    if (thumbnail_bytes > 0) {
      asset.thumbnail_data_url = archive::SharedText(
          "data:image/jpeg;base64," +
          random_text(state, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", thumbnail_bytes));
    }
    // A few titled, fewer described, and one in ten sealed from an originals folder, which a scan then checked.
    if (i % 8 == 0) asset.title = "Harbour at dawn " + number;
    if (i % 40 == 0) asset.description = "From the east pier, before the boats left.";
    if (i % 10 == 3) {
      asset.source_path = "/home/someone/Pictures/Originals/" + asset.filename;
      asset.source_volume = "Home";
      asset.last_scan = archive::LastScan{"2026-03-15T10:00:00.000Z", "match"};
    }
    index.assets.push_back(std::move(asset));
  }
  return index;
}

void name_stored_thumbnails(ArchiveIndex& index, const std::string& version) {
  for (Asset& asset : index.assets) {
    // The data URL is dropped so that only the version names the thumbnail.
    asset.stored_thumbnail = version;
    asset.thumbnail_data_url.reset();
  }
}

std::string generated_tags(const ArchiveIndex& index) {
  std::uint64_t state = 0xD1B54A32D192ED03ull;
  // Tags are drawn in the order of index.assets but written in key order, since std::map iterates
  // its keys ascending.
  std::map<std::string, std::vector<std::string>> tags;  // keys in ascending byte order, as the file keeps them
  for (const Asset& asset : index.assets) tags[asset.id] = chosen_tags(state);
  return tags_file_text(tags);
}

std::string tags_file_text(const std::map<std::string, std::vector<std::string>>& tags) {
  json::JsonWriter writer;
  writer.begin_object();
  // Tags of each asset keep the order they were drawn in.
  for (const auto& [asset_id, chosen] : tags) {
    writer.key(asset_id);
    writer.begin_array();
    for (const std::string& tag : chosen) writer.string(tag);
    writer.end_array();
  }
  writer.end_object();
  return writer.take();
}

}  // namespace zd::bench
