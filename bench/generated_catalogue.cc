#include "generated_catalogue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zd::bench {
namespace {

using archive::ArchiveIndex;
using archive::Asset;

// A fixed sequence, so every run measures the same bytes.
std::uint64_t next_random(std::uint64_t& state) {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return state;
}

std::string random_text(std::uint64_t& state, std::string_view alphabet, std::size_t length) {
  std::string text(length, ' ');
  for (char& c : text) c = alphabet[next_random(state) % alphabet.size()];
  return text;
}

std::string uuid_like(std::uint64_t& state) {
  std::string hex = random_text(state, "0123456789abcdef", 32);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-4" + hex.substr(13, 3) + "-a" + hex.substr(17, 3) + "-" +
         hex.substr(20, 12);
}

}  // namespace

ArchiveIndex generated_catalogue(std::size_t asset_count, std::size_t thumbnail_bytes) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  ArchiveIndex index;
  index.version = 2;
  for (int i = 0; i < 20; ++i) {
    index.collections.push_back(
        archive::new_collection(uuid_like(state), "Collection " + std::to_string(i), std::nullopt));
  }
  index.assets.reserve(asset_count);
  for (std::size_t i = 0; i < asset_count; ++i) {
    Asset asset;
    asset.id = uuid_like(state);
    asset.collection_id = index.collections[i % index.collections.size()].id;
    asset.archive_id = uuid_like(state);
    asset.filename = "IMG_" + std::to_string(1000 + i) + " \u00e9t\u00e9.jpg";
    asset.byte_size = next_random(state) % 50'000'000;
    asset.media_kind = "image";
    asset.mime_type = "image/jpeg";
    asset.sha256 = random_text(state, "0123456789abcdef", 64);
    asset.sealed_at = "2026-03-14T09:26:53.589Z";
    asset.seal_status = i % 3 == 0 ? "anchored-polygon" : "sealed-local";
    if (i % 3 == 0) asset.anchor_reference = "0x" + random_text(state, "0123456789abcdef", 64);
    asset.width = 4032;
    asset.height = 3024;
    if (i % 4 == 0) asset.duration_seconds = static_cast<double>(next_random(state) % 100000) / 1000;
    if (thumbnail_bytes > 0) {
      asset.thumbnail_data_url = archive::SharedText(
          "data:image/jpeg;base64," +
          random_text(state, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", thumbnail_bytes));
    }
    asset.source_path = "/home/someone/Pictures/2026/IMG_" + std::to_string(1000 + i) + ".jpg";
    asset.title = "A \"quoted\" title\twith a tab";
    asset.last_scan = archive::LastScan{"2026-03-15T10:00:00.000Z", "match"};
    index.assets.push_back(std::move(asset));
  }
  return index;
}

}  // namespace zd::bench
