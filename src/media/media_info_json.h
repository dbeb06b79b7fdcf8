#pragma once

#include <string>

#include "json/json_writer.h"
#include "media/media_info.h"

namespace zd::media {

// The record as an object, keys in field order; width, height and durationSeconds left out when absent.
void write_media_info(json::JsonWriter& writer, const MediaInfo& info);

// The compact answer of a command.
std::string media_info_json(const MediaInfo& info);

}  // namespace zd::media
