#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace zd::media {

// The five media kinds.
inline constexpr std::string_view kVideo = "video";
inline constexpr std::string_view kAudio = "audio";
inline constexpr std::string_view kImage = "image";
inline constexpr std::string_view kPdf = "pdf";
inline constexpr std::string_view kDocument = "document";

inline constexpr std::uint64_t kAudioSizeLimit = 1'073'741'824;  // 1 GiB
inline constexpr std::uint64_t kFileSizeLimit = 2'147'483'648;   // 2 GiB, video and every other kind

inline constexpr std::string_view kAudioTooLargeText = "This audio is over 1 GB. The lab seals audio up to 1 GB.";
inline constexpr std::string_view kVideoTooLargeText = "This video is over 2 GB. The lab seals video up to 2 GB.";
inline constexpr std::string_view kFileTooLargeText =
    "This file is over 2 GB. Split it into parts that still belong to one collection.";

// The kind of a file by its name: the text after the last "." (the whole name when it has none),
// ASCII-lowercased, looked up in the table of kinds; "document" for every other extension, the empty one
// included.
std::string_view kind_from_extension(std::string_view name);

// The largest size sealed for a kind: 1 GiB for "audio", 2 GiB for anything else.
std::uint64_t size_limit_for_kind(std::string_view kind);

// Nothing when `size` is within the kind's limit (equal included), else the kind's refusal.
Status check_size_limit(std::string_view kind, std::uint64_t size);

}  // namespace zd::media
