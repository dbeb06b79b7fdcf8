/*
 * Opens a read-only libzip archive over bytes the caller keeps, turning libzip's error into the
 * failure text.
 */
#include "package/zip_handles.h"

#include <string>

namespace zd {

Result<ZipArchive> open_zip_in_memory(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A source the open did not take is freed here; an opened archive owns its source.
    if (source != nullptr) zip_source_free(source);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return fail(std::move(text));
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

}  // namespace zd
