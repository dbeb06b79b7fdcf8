#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zd {

// Files of a package folder.
inline constexpr std::string_view kPackageKeyFileName = "package.key";
inline constexpr std::string_view kPackageEnvelopeFileName = "package.qvn";

// "package.qvn": the magic, a fresh nonce, then the AES-256-GCM sealed inner zip with its tag.
inline constexpr std::string_view kEnvelopeMagic = "QVN1";
inline constexpr std::size_t kEnvelopeNonceOffset = 4;
inline constexpr std::size_t kEnvelopeHeaderBytes = 16;  // magic and nonce

// The inner zip holds exactly these entries, in this order.
inline constexpr std::string_view kManifestEntry = "manifest.json";
inline constexpr std::string_view kCertificateEntry = "certificate.json";
inline constexpr std::string_view kReceiptEntry = "receipt.json";

// A package from outside may not inflate an entry beyond this: the program's records take a few kilobytes, the
// certificate with its thumbnail (a JPEG of 760x760 as a data URL) well under a megabyte.
inline constexpr std::size_t kMaxPackageEntryBytes = 2 * 1024 * 1024;
// Nor beyond this many times the whole zip it comes in: the program stores its entries, and a record that deflates
// far better than text does is no record.
inline constexpr std::size_t kMaxPackageInflation = 16;
// The inner zip holds three entries; a directory of more than this is no package's, and is not read.
inline constexpr std::uint64_t kMaxPackageZipEntries = 64;
// Nor hold more values than this (arrays, objects and scalars together): a record is a flat object of a few dozen.
inline constexpr std::size_t kMaxPackageJsonValues = 1024;

// The most of each file that is read: a key of 32 bytes with room to spare for one of another length, which
// opening then refuses; an envelope of three entries within their bound, with the zip's headers, nonce and tag.
inline constexpr std::size_t kMaxPackageKeyFileBytes = 256;
inline constexpr std::size_t kMaxEnvelopeBytes = 3 * kMaxPackageEntryBytes + 64 * 1024;
// Nor nest its values deeper than this (records are flat objects): writing a value recurses once per level.
inline constexpr std::size_t kMaxPackageJsonDepth = 128;

// The inner zip's fixed record fields: every entry stored, dated 1980-01-01 00:00:00, a 0644 regular file made
// on Unix, version 1.0, no flags, extra fields, comments or data descriptors. The same records always give the
// same bytes.
namespace zip {
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndOfCentralDirectorySignature = 0x06054b50;
inline constexpr std::size_t kLocalHeaderBytes = 30;
inline constexpr std::size_t kCentralHeaderBytes = 46;
inline constexpr std::size_t kEndOfCentralDirectoryBytes = 22;
inline constexpr std::uint16_t kVersion = 10;
inline constexpr std::uint16_t kVersionMadeBy = (3 << 8) | kVersion;  // host system Unix
inline constexpr std::uint16_t kFlags = 0;
inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kDosTime = 0x0000;
inline constexpr std::uint16_t kDosDate = 0x0021;
inline constexpr std::uint16_t kInternalAttributes = 0;
inline constexpr std::uint32_t kExternalAttributes = 0x81A40000;
}  // namespace zip

}  // namespace zd
