#pragma once

#include <csetjmp>
// clang-format off
#include <cstdio>  // before jpeglib.h, which uses FILE without declaring it
#include <jpeglib.h>
// clang-format on

namespace zd {

// libjpeg's error manager with the place to jump back to. Errors jump there; so do warnings, which libjpeg gives
// for damaged data it would otherwise paper over. Nothing is printed.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

jpeg_error_mgr* use_jpeg_errors(JpegErrors& errors);

}  // namespace zd
