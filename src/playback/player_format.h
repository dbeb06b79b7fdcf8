#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The player's fixed address, texts and limits.
namespace zd::player {

inline constexpr std::string_view kHost = "127.0.0.1";
inline constexpr std::uint16_t kPort = 47631;
inline constexpr std::string_view kFilePrefix = "/p/";
// The program's player as the pages reach it: they may frame and play what it serves.
inline constexpr std::string_view kOrigin = "http://127.0.0.1:47631";
inline constexpr std::string_view kHealthPath = "/health";
inline constexpr int kListenBacklog = 128;

// Reading a request head.
inline constexpr std::size_t kReceivePiece = 512;
inline constexpr std::size_t kHeadLimit = 8192;
inline constexpr std::string_view kHeadEnd = "\r\n\r\n";
inline constexpr std::chrono::seconds kReceiveTimeout{5};
// A client that stops reading is dropped after this long.
inline constexpr std::chrono::seconds kSendTimeout{30};

// Bodies go out in pieces of this size from the open file.
inline constexpr std::size_t kSendPiece = 65536;

// Connections served at once. Beyond, a new one takes the place of the oldest still sending its request head, or
// when every one is being answered, of the one whose client went longest without taking a whole piece.
inline constexpr int kMaxConnections = 64;
// How long a connection thread that has served waits for the next connection before it ends.
inline constexpr std::chrono::seconds kIdleThreadLife{60};
// The pause after an accept error that would only repeat at once (out of descriptors or memory).
inline constexpr std::chrono::milliseconds kAcceptBackoff{50};

inline constexpr std::string_view kBusy = "The player is busy.";
inline constexpr std::string_view kCouldNotStart = "The player could not start: ";

}  // namespace zd::player
