/*
 * Sends libjpeg's fatal errors and warnings to a longjmp into JpegErrors::jump.
 */
#include "thumbnail/jpeg_errors.h"

namespace zd {
namespace {

// info->err points at the first member of a JpegErrors, so the cast reaches its jump buffer.
[[noreturn]] void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

void on_message(j_common_ptr info, int level) {
  // Warnings jump back too; trace levels are dropped.
  if (level < 0) jump_back(info);
}

}  // namespace

jpeg_error_mgr* use_jpeg_errors(JpegErrors& errors) {
  jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
  manager->error_exit = jump_back;
  manager->emit_message = on_message;
  return manager;
}

}  // namespace zd
