#pragma once

#include <cstddef>
#include <string>

#include "archive/records.h"

namespace zd::bench {

// Someone's photos as the program writes their records: camera-like photos (photographs.h) sealed into one Archive,
// each tagged and titled, some described, all through the program's commands; then copied in turn under new ids and
// digests up to the size a benchmark measures, as a library grows.
struct PhotoRecords {
  archive::ArchiveIndex index;  // as the program saved it, newest first
  std::string tags;             // tags.json of the same assets, as the tag edits left it
};

inline constexpr std::size_t kSealedPhotos = 150;

// The sealed photos' records, made once per process by a headless program of their own.
const PhotoRecords& sealed_photo_records();

// `count` records copied from the sealed ones in turn, each copy with a new id and digest and the tags of the record it
// copies; the libraries, collections and Archives are the sealed ones'.
PhotoRecords grown_photo_records(std::size_t count);

}  // namespace zd::bench
