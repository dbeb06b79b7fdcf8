/*
 * Builds a zip of stored, uncompressed entries in memory. Each entry's local header and data go
 * out in order while its CRC-32, size and offset are recorded; then comes a central header for
 * each record, then an end record pointing at that directory. LittleEndianBuffer gathers every
 * field least significant byte first, and write_common_fields writes the run of fields both header
 * kinds share. Sizes are checked up front so that every 16- and 32-bit cast below stays under its
 * all-ones value.
 */
#include "package/zip_writer.h"

#include <zlib.h>

#include <limits>

#include "package/package_format.h"

namespace zd {
namespace {

// Appends bytes to a growing vector, numbers least significant byte first; take moves the bytes
// out, so it comes last.
class LittleEndianBuffer {
 public:
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    // For example 0x12345678 goes out as the bytes 78 56 34 12.
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void append(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
  void append(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// What the central directory needs of an entry once its local header is written; offset is where
// that local header begins.
struct EntryRecord {
  std::string_view name;
  std::uint32_t crc;
  std::uint32_t size;
  std::uint32_t offset;
};

std::uint32_t crc32_of(std::span<const std::uint8_t> data) {
  // crc32 with a null buffer gives zlib's initial value, zero.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes lengths as uInt; feed large spans in pieces.
  while (!data.empty()) {
    const std::size_t piece = std::min<std::size_t>(data.size(), std::numeric_limits<uInt>::max());
    crc = crc32(crc, data.data(), static_cast<uInt>(piece));
    data = data.subspan(piece);
  }
  return static_cast<std::uint32_t>(crc);
}

// The shared middle of a local and a central header, from "version needed" to "extra field length".
void write_common_fields(LittleEndianBuffer& out, const EntryRecord& entry) {
  out.u16(zip::kVersion);
  out.u16(zip::kFlags);
  out.u16(zip::kMethodStored);
  out.u16(zip::kDosTime);
  out.u16(zip::kDosDate);
  out.u32(entry.crc);
  out.u32(entry.size);  // compressed size: stored
  out.u32(entry.size);
  out.u16(static_cast<std::uint16_t>(entry.name.size()));
  out.u16(0);  // extra field length
}

}  // namespace

Result<std::vector<std::uint8_t>> write_stored_zip(std::span<const ZipEntry> entries) {
  // A field of all ones would announce ZIP64 records, which this writer does not make.
  constexpr std::uint64_t kLimit32 = std::numeric_limits<std::uint32_t>::max();
  constexpr std::uint64_t kLimit16 = std::numeric_limits<std::uint16_t>::max();
  // Entry count and name lengths must stay below 0xFFFF, and total below 0xFFFFFFFF. total counts
  // each name twice, once in its local and once in its central header, plus the data and the fixed
  // headers. Every offset and size written is smaller than total, so the casts below cannot wrap.
  bool fits = entries.size() < kLimit16;
  std::uint64_t total = zip::kEndOfCentralDirectoryBytes;
  for (const ZipEntry& entry : entries) {
    fits = fits && entry.name.size() < kLimit16;
    total += zip::kLocalHeaderBytes + zip::kCentralHeaderBytes + 2 * entry.name.size() + entry.data.size();
  }
  if (!fits || total >= kLimit32) return fail("The package records are too large for a zip archive.");

  LittleEndianBuffer out;
  std::vector<EntryRecord> records;
  records.reserve(entries.size());
  for (const ZipEntry& entry : entries) {
    const EntryRecord record{entry.name, crc32_of(entry.data), static_cast<std::uint32_t>(entry.data.size()),
                             static_cast<std::uint32_t>(out.size())};
    out.u32(zip::kLocalHeaderSignature);
    write_common_fields(out, record);
    out.append(entry.name);
    out.append(entry.data);
    records.push_back(record);
  }

  const auto central_offset = static_cast<std::uint32_t>(out.size());
  for (const EntryRecord& record : records) {
    out.u32(zip::kCentralHeaderSignature);
    out.u16(zip::kVersionMadeBy);
    write_common_fields(out, record);
    out.u16(0);  // file comment length
    out.u16(0);  // disk number start
    out.u16(zip::kInternalAttributes);
    out.u32(zip::kExternalAttributes);
    out.u32(record.offset);
    out.append(record.name);
  }
  const auto central_size = static_cast<std::uint32_t>(out.size() - central_offset);

  out.u32(zip::kEndOfCentralDirectorySignature);
  out.u16(0);  // this disk
  out.u16(0);  // disk with the central directory
  out.u16(static_cast<std::uint16_t>(records.size()));
  out.u16(static_cast<std::uint16_t>(records.size()));
  out.u32(central_size);
  out.u32(central_offset);
  out.u16(0);  // archive comment length
  return out.take();
}

}  // namespace zd
