// JPEG decoding with libjpeg-turbo, from memory to an RGBA pixmap.
//
// libjpeg reports fatal errors through a callback that must not return; it jumps back to the
// decode function with longjmp. So the code between setjmp and the end of decoding holds only
// plain C objects, and everything it allocates is released in the jump target.
// Corrupt-data warnings (extraneous bytes before a marker, a bad Huffman code) do not stop the
// decoding: picture viewers show such files as libjpeg decodes them, and so do we, saying so once
// on the debug channel. A file that ends early is still refused: libjpeg would fill the missing
// part with grey and report success.
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
// After jpeglib.h: the message codes.
#include <jerror.h>

#include "internal.h"
#include "sdk/include/vintra/debug.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool warned;  // the debug channel has had this file's first warning
};

[[noreturn]] void OnFatal(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->base.format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
  if (level >= 0) return;  // trace messages
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->base.format_message(info, errors->message);
  if (errors->base.msg_code == JWRN_JPEG_EOF) std::longjmp(errors->jump, 1);
  if (!errors->warned) fx::DebugPrint("JPEG: %s (decoding on, as viewers do)\n", errors->message);
  errors->warned = true;
  errors->message[0] = 0;
}

// Adobe writes CMYK inverted; the marker tells.
void CmykToRgba(const uint8_t* cmyk, uint8_t* rgba, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgba += 4) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    rgba[0] = static_cast<uint8_t>(c * k / 255);
    rgba[1] = static_cast<uint8_t>(m * k / 255);
    rgba[2] = static_cast<uint8_t>(y * k / 255);
    rgba[3] = 255;
  }
}

}  // namespace

extern "C" VioPixmap* vio_decode_jpeg(const void* bytes, size_t size) {
  if (!bytes || size == 0) return vio::Fail<VioPixmap*>(nullptr, "JPEG: no data");
  if (size > 0xffffffffu) return vio::Fail<VioPixmap*>(nullptr, "JPEG: too large");

  jpeg_decompress_struct info;
  ErrorManager errors;
  // Both are touched after a longjmp, so they live in memory that the jump leaves alone.
  VioPixmap* volatile pixmap = nullptr;
  uint8_t* volatile cmykRow = nullptr;

  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = OnFatal;
  errors.base.emit_message = OnMessage;
  errors.message[0] = 0;
  errors.warned = false;
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    vio_free_pixmap(pixmap);
    vio_free(cmykRow);
    return vio::Fail<VioPixmap*>(nullptr, "JPEG: %s", errors.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);

  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  if (info.image_width > VIO_IMAGE_MAX_SIDE || info.image_height > VIO_IMAGE_MAX_SIDE) {
    std::snprintf(errors.message, sizeof errors.message, "image size %ux%u out of range",
                  info.image_width, info.image_height);
    std::longjmp(errors.jump, 1);
  }
  pixmap =
      vio::NewPixmap(info.image_width, info.image_height, VIO_IMAGE_JPEG, 8 * info.num_components);
  if (!pixmap) {
    std::snprintf(errors.message, sizeof errors.message, "%s", vio_error());
    std::longjmp(errors.jump, 1);
  }
  jpeg_start_decompress(&info);
  if (info.output_width != static_cast<JDIMENSION>(pixmap->width) ||
      info.output_height != static_cast<JDIMENSION>(pixmap->height)) {
    std::snprintf(errors.message, sizeof errors.message, "unexpected output size");
    std::longjmp(errors.jump, 1);
  }
  const size_t stride = static_cast<size_t>(pixmap->width) * 4;
  if (cmyk) {
    cmykRow = static_cast<uint8_t*>(vio_alloc(stride));
    if (!cmykRow) {
      std::snprintf(errors.message, sizeof errors.message, "out of memory");
      std::longjmp(errors.jump, 1);
    }
  }
  while (info.output_scanline < info.output_height) {
    uint8_t* row = pixmap->pixels + stride * info.output_scanline;
    JSAMPROW target = cmyk ? cmykRow : row;
    if (jpeg_read_scanlines(&info, &target, 1) != 1) {
      std::snprintf(errors.message, sizeof errors.message, "pixel data ends early");
      std::longjmp(errors.jump, 1);
    }
    if (cmyk) CmykToRgba(cmykRow, row, info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  vio_free(cmykRow);
  return pixmap;
}
