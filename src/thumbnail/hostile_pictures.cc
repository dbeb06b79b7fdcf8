#include "thumbnail/hostile_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace zd::testing {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xFFFF);
}

// A PNG chunk: length, type, body and the CRC of type and body.
void put_png_chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
  put32(out, static_cast<std::uint32_t>(body.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Entropy-coded bits, most significant first, with a zero byte stuffed after each 0xFF and the last byte padded
// with ones.
class JpegBits {
 public:
  explicit JpegBits(std::vector<std::uint8_t>& out) : out_(out) {}
  void put(std::uint32_t code, int length) {
    for (int bit = length - 1; bit >= 0; --bit) {
      byte_ = static_cast<std::uint8_t>(byte_ << 1 | ((code >> bit) & 1));
      if (++filled_ == 8) emit();
    }
  }
  void finish() {
    while (filled_ != 0) put(1, 1);
  }

 private:
  void emit() {
    out_.push_back(byte_);
    if (byte_ == 0xFF) out_.push_back(0);
    byte_ = 0;
    filled_ = 0;
  }
  std::vector<std::uint8_t>& out_;
  std::uint8_t byte_ = 0;
  int filled_ = 0;
};

void put_marker(std::vector<std::uint8_t>& out, std::uint8_t marker, std::uint32_t length) {
  out.push_back(0xFF);
  out.push_back(marker);
  put16(out, length);
}

// A Huffman table whose `symbols` all have codes of `length` bits, numbered in order.
void put_huffman_table(std::vector<std::uint8_t>& out, std::uint8_t class_and_id, int length,
                       const std::vector<std::uint8_t>& symbols) {
  put_marker(out, 0xC4, static_cast<std::uint32_t>(2 + 1 + 16 + symbols.size()));
  out.push_back(class_and_id);
  for (int bits = 1; bits <= 16; ++bits) out.push_back(bits == length ? static_cast<std::uint8_t>(symbols.size()) : 0);
  out.insert(out.end(), symbols.begin(), symbols.end());
}

// A scan of components 1 to `components`, all on tables 0.
void put_scan_header(std::vector<std::uint8_t>& out, std::uint8_t components, std::uint8_t first, std::uint8_t last,
                     std::uint8_t high, std::uint8_t low) {
  put_marker(out, 0xDA, 6u + 2u * components);
  out.push_back(components);
  for (std::uint8_t id = 1; id <= components; ++id) out.insert(out.end(), {id, 0x00});
  out.insert(out.end(), {first, last, static_cast<std::uint8_t>(high << 4 | low)});
}

// The start, a quantisation table of ones, and the frame of components 1, 2, ... with these sampling factors.
void put_frame(std::vector<std::uint8_t>& out, std::uint8_t marker, std::uint16_t width, std::uint16_t height,
               std::initializer_list<std::uint8_t> sampling) {
  out.insert(out.end(), {0xFF, 0xD8});
  put_marker(out, 0xDB, 67);
  out.push_back(0);
  out.insert(out.end(), 64, 1);
  put_marker(out, marker, static_cast<std::uint32_t>(8 + 3 * sampling.size()));
  out.push_back(8);
  put16(out, height);
  put16(out, width);
  out.push_back(static_cast<std::uint8_t>(sampling.size()));
  std::uint8_t id = 0;
  for (const std::uint8_t factors : sampling) out.insert(out.end(), {++id, factors, 0});
}

// Every block of a sequential scan: DC difference 0 and end of block, one bit each.
void put_sequential_scan(std::vector<std::uint8_t>& out, std::uint8_t components, std::uint64_t blocks) {
  put_huffman_table(out, 0x00, 1, {0x00});
  put_huffman_table(out, 0x10, 1, {0x00});
  put_scan_header(out, components, 0, 63, 0, 0);
  JpegBits bits(out);
  for (std::uint64_t i = 0; i < blocks; ++i) bits.put(0, 2);
  bits.finish();
}

// `blocks` blocks with nothing in the scan's band, as end-of-band runs: the symbol r << 4 (code r, 4 bits) and r
// more bits, 2^r up to 32767 blocks each.
void put_end_of_band_runs(std::vector<std::uint8_t>& out, std::uint64_t blocks) {
  JpegBits bits(out);
  while (blocks > 0) {
    const auto run = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, 32767));
    int r = 0;
    while ((run >> (r + 1)) != 0) ++r;
    bits.put(static_cast<std::uint32_t>(r), 4);
    bits.put(run - (1u << r), r);
    blocks -= run;
  }
  bits.finish();
}

// A GIF89a of a 1x1 screen with a black and white palette, up to its first image's descriptor of 1x1.
std::vector<std::uint8_t> gif_start() {
  return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
}
void put_gif_image(std::vector<std::uint8_t>& out) {
  for (const std::uint8_t byte : {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0}) out.push_back(byte);
}

// The PNG chunk header and CRC of `bytes` zeros of an unknown ancillary type, with the zeros left to the caller.
std::vector<std::uint8_t> unknown_chunk_head(std::uint32_t bytes) {
  return {static_cast<std::uint8_t>(bytes >> 24), static_cast<std::uint8_t>(bytes >> 16),
          static_cast<std::uint8_t>(bytes >> 8), static_cast<std::uint8_t>(bytes), 'z', 'e', 'R', 'o'};
}
std::uint32_t unknown_chunk_crc(std::uint32_t bytes) {
  static const std::vector<std::uint8_t> zeros(1 << 20, 0);
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>("zeRo"), 4);
  for (std::uint32_t left = bytes; left > 0;) {
    const auto step = std::min<std::uint32_t>(left, static_cast<std::uint32_t>(zeros.size()));
    crc = crc32(crc, zeros.data(), step);
    left -= step;
  }
  return static_cast<std::uint32_t>(crc);
}

constexpr std::size_t kPngAfterHeader = 8 + 25;  // the signature and the IHDR chunk

}  // namespace

std::vector<std::uint8_t> gif_of_clear_codes(std::size_t bytes) {
  std::vector<std::uint8_t> out = gif_start();
  put_gif_image(out);
  // Minimum code size 2: codes of 3 bits, the clear code 4, which keeps them at 3 bits. Eight of them, least
  // significant bit first, are these three bytes; a block of 255 holds 85 of them.
  out.push_back(2);
  for (std::size_t written = 0; written < bytes; written += 255) {
    out.push_back(255);
    for (int i = 0; i < 85; ++i)
      for (const std::uint8_t byte : {0x24, 0x49, 0x92}) out.push_back(byte);
  }
  out.push_back(0);
  out.push_back(0x3B);
  return out;
}

std::vector<std::uint8_t> gif_after_comments(std::size_t comments) {
  std::vector<std::uint8_t> out = gif_start();
  for (std::size_t i = 0; i < comments; ++i) {
    for (const std::uint8_t byte : {0x21, 0xFE, 0xFF}) out.push_back(byte);
    out.insert(out.end(), 255, 'a');
    out.push_back(0);
  }
  put_gif_image(out);
  // Clear, index 0, end: 3-bit codes 4, 0, 5.
  for (const std::uint8_t byte : {2, 2, 0x44, 0x01, 0, 0x3B}) out.push_back(byte);
  return out;
}

std::vector<std::uint8_t> png_with_unknown_chunks(int chunks, std::uint32_t bytes) {
  const std::vector<std::uint8_t> picture = blank_png(8, 8, 8, 0, false);
  std::vector<std::uint8_t> out(picture.begin(), picture.begin() + kPngAfterHeader);
  const std::vector<std::uint8_t> head = unknown_chunk_head(bytes);
  const std::uint32_t crc = unknown_chunk_crc(bytes);
  for (int i = 0; i < chunks; ++i) {
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), bytes, 0);
    put32(out, crc);
  }
  out.insert(out.end(), picture.begin() + kPngAfterHeader, picture.end());
  return out;
}

void write_png_with_unknown_chunks(const std::filesystem::path& path, int chunks, std::uint32_t bytes) {
  const std::vector<std::uint8_t> picture = blank_png(8, 8, 8, 0, false);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto put = [&](const std::vector<std::uint8_t>& part, std::size_t from, std::size_t to) {
    out.write(reinterpret_cast<const char*>(part.data() + from), static_cast<std::streamsize>(to - from));
  };
  put(picture, 0, kPngAfterHeader);
  const std::vector<std::uint8_t> head = unknown_chunk_head(bytes);
  std::vector<std::uint8_t> crc;
  put32(crc, unknown_chunk_crc(bytes));
  for (int i = 0; i < chunks; ++i) {
    put(head, 0, head.size());
    out.seekp(bytes, std::ios::cur);  // a hole: the zeros take no room
    put(crc, 0, crc.size());
  }
  put(picture, kPngAfterHeader, picture.size());
  if (!out) throw std::runtime_error("write");
}

std::vector<std::uint8_t> jpeg_with_zeros_after_start(std::size_t zeros) {
  std::vector<std::uint8_t> out = blank_jpeg(8, 8);
  out.insert(out.begin() + 2, zeros, 0);
  return out;
}

void write_jpeg_with_zeros_after_start(const std::filesystem::path& path, std::uint64_t zeros) {
  const std::vector<std::uint8_t> jpeg = blank_jpeg(8, 8);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(jpeg.data()), 2);
  out.seekp(static_cast<std::streamoff>(zeros), std::ios::cur);  // a hole: the zeros take no room
  out.write(reinterpret_cast<const char*>(jpeg.data() + 2), static_cast<std::streamsize>(jpeg.size() - 2));
  if (!out) throw std::runtime_error("write");
}

std::vector<std::uint8_t> blank_jpeg(std::uint16_t width, std::uint16_t height, int scans) {
  const std::uint64_t blocks = std::uint64_t{(width + 7u) / 8} * ((height + 7u) / 8);
  std::vector<std::uint8_t> out;
  if (scans == 0) {
    put_frame(out, 0xC0, width, height, {0x11});
    put_sequential_scan(out, 1, blocks);
  } else {
    // DC: the difference 0 in one bit. AC: the 15 end-of-band run symbols in four.
    put_frame(out, 0xC2, width, height, {0x11});
    put_huffman_table(out, 0x00, 1, {0x00});
    std::vector<std::uint8_t> runs;
    for (std::uint8_t r = 0; r <= 14; ++r) runs.push_back(static_cast<std::uint8_t>(r << 4));
    put_huffman_table(out, 0x10, 4, runs);
    put_scan_header(out, 1, 0, 0, 0, 0);
    JpegBits bits(out);
    for (std::uint64_t i = 0; i < blocks; ++i) bits.put(0, 1);
    bits.finish();
  }
  for (int scan = 1; scan < scans; ++scan) {
    // Coefficient 1 + (scan - 1) / 14; its first scan keeps bit 13 and up, each later one the next bit down.
    const auto coefficient = static_cast<std::uint8_t>(1 + (scan - 1) / 14);
    const int step = (scan - 1) % 14;
    if (coefficient > 63) throw std::invalid_argument("at most 883 scans");
    const auto low = static_cast<std::uint8_t>(13 - step);
    put_scan_header(out, 1, coefficient, coefficient, step == 0 ? 0 : static_cast<std::uint8_t>(low + 1), low);
    put_end_of_band_runs(out, blocks);
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<std::uint8_t> blank_colour_jpeg(std::uint16_t width, std::uint16_t height) {
  // Each 16 x 16 pixels: four luma blocks and one of each chroma.
  const std::uint64_t blocks = 6 * std::uint64_t{(width + 15u) / 16} * ((height + 15u) / 16);
  std::vector<std::uint8_t> out;
  put_frame(out, 0xC0, width, height, {0x22, 0x11, 0x11});
  put_sequential_scan(out, 3, blocks);
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<std::uint8_t> blank_png(std::uint32_t width, std::uint32_t height, int bit_depth, int colour_type,
                                    bool interlaced) {
  constexpr std::array<int, 8> kChannels{1, 0, 3, 1, 2, 0, 4, 0};  // by colour type
  const std::uint64_t bits_per_pixel = std::uint64_t(bit_depth) * kChannels.at(static_cast<std::size_t>(colour_type));
  // The filtered stream: each row of each pass is a filter byte and its samples, all zero.
  struct Pass {
    std::uint32_t x0, y0, dx, dy;
  };
  constexpr std::array<Pass, 7> kAdam7{{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4},
                                        {1, 0, 2, 2}, {0, 1, 1, 2}}};
  std::uint64_t stream = 0;
  const auto add_pass = [&](std::uint64_t columns, std::uint64_t rows) {
    if (columns > 0) stream += rows * (1 + (columns * bits_per_pixel + 7) / 8);
  };
  if (interlaced) {
    for (const Pass& pass : kAdam7)
      add_pass(width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0,
               height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0);
  } else {
    add_pass(width, height);
  }

  std::vector<std::uint8_t> data;
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflate");
  std::vector<std::uint8_t> zeros(1 << 20), chunk(1 << 16);
  for (;;) {
    const std::uint64_t step = std::min<std::uint64_t>(stream, zeros.size());
    stream -= step;
    z.next_in = zeros.data();
    z.avail_in = static_cast<uInt>(step);
    const int flush = stream == 0 ? Z_FINISH : Z_NO_FLUSH;
    int status = Z_OK;
    do {
      z.next_out = chunk.data();
      z.avail_out = static_cast<uInt>(chunk.size());
      status = deflate(&z, flush);
      data.insert(data.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    } while (z.avail_out == 0);
    if (status == Z_STREAM_END) break;
  }
  deflateEnd(&z);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  put32(header, width);
  put32(header, height);
  header.insert(header.end(), {static_cast<std::uint8_t>(bit_depth), static_cast<std::uint8_t>(colour_type), 0, 0,
                               static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  put_png_chunk(out, "IHDR", header);
  put_png_chunk(out, "IDAT", data);
  put_png_chunk(out, "IEND", {});
  return out;
}

std::vector<std::uint8_t> png_with_text_chunks(std::string_view type, int chunks, std::uint32_t text_bytes) {
  const std::vector<std::uint8_t> text(text_bytes, 'a');
  std::vector<std::uint8_t> deflated(compressBound(text_bytes));
  uLongf deflated_size = deflated.size();
  if (compress2(deflated.data(), &deflated_size, text.data(), text_bytes, 9) != Z_OK)
    throw std::runtime_error("deflate");
  deflated.resize(deflated_size);
  // Keyword "Comment"; a zTXt then names its compression method, an iTXt its compression flag and method and an
  // empty language tag and translated keyword.
  const std::string_view fields = type == "iTXt" ? std::string_view("Comment\0\1\0\0\0", 12)
                                                 : std::string_view("Comment\0\0", 9);
  std::vector<std::uint8_t> body(fields.begin(), fields.end());
  body.insert(body.end(), deflated.begin(), deflated.end());

  const std::vector<std::uint8_t> picture = blank_png(8, 8, 8, 0, false);
  constexpr std::size_t kAfterHeader = 8 + 25;  // the signature and the IHDR chunk
  std::vector<std::uint8_t> out(picture.begin(), picture.begin() + kAfterHeader);
  const std::string chunk_type(type);
  for (int i = 0; i < chunks; ++i) put_png_chunk(out, chunk_type.c_str(), body);
  out.insert(out.end(), picture.begin() + kAfterHeader, picture.end());
  return out;
}

}  // namespace zd::testing
