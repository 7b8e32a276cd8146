// PNG decoding with libpng, from memory to an RGBA pixmap.
//
// PNG holds grey, grey with alpha, palette, RGB and RGBA pictures of 1 to 16 bits per channel,
// optionally interlaced, with transparency either as an alpha channel or as a tRNS chunk (one
// transparent grey or RGB value, or an alpha per palette entry). libpng's transformations bring
// every kind to 8-bit RGBA: palettes and small greys are expanded, tRNS becomes alpha, 16-bit
// channels keep their high byte, and no gamma is applied (the stored values are the picture).
//
// libpng reports fatal errors through a callback that must not return; it jumps back to the
// decode function with longjmp, so the code between setjmp and the end holds only plain C
// objects, and everything it allocates is released in the jump target. A file that ends early,
// a broken CRC on a critical chunk and damaged compressed data are fatal; warnings (an unknown
// ancillary chunk, a broken CRC on one) are not, as picture viewers show such files.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "internal.h"

namespace {

struct Source {
  const uint8_t* bytes;
  size_t size, at;
  char message[256];
};

[[noreturn]] void OnFatal(png_structp png, png_const_charp message) {
  auto* source = static_cast<Source*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep into, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->size - source->at < count) png_error(png, "file ends early");
  std::memcpy(into, source->bytes + source->at, count);
  source->at += count;
}

// Jumps out with the message set when the header's size is over the picture limits.
void CheckSize(png_structp png, png_uint_32 width, png_uint_32 height, char* message, size_t n) {
  const bool side = width > VIO_IMAGE_MAX_SIDE || height > VIO_IMAGE_MAX_SIDE;
  if (side)
    std::snprintf(message, n, "image size %ux%u is over the limit of %d a side", width, height,
                  int(VIO_IMAGE_MAX_SIDE));
  else if (uint64_t(width) * height > VIO_IMAGE_MAX_PIXELS)
    std::snprintf(message, n, "image size %ux%u is over the limit of %d pixels", width, height,
                  int(VIO_IMAGE_MAX_PIXELS));
  else
    return;
  png_longjmp(png, 1);
}

}  // namespace

extern "C" VioPixmap* vio_decode_png(const void* bytes, size_t size) {
  if (!bytes || size == 0) return vio::Fail<VioPixmap*>(nullptr, "PNG: no data");
  if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(bytes), 0, 8) != 0)
    return vio::Fail<VioPixmap*>(nullptr, "PNG: not a PNG file (no signature)");

  Source source{static_cast<const uint8_t*>(bytes), size, 8, {0}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnFatal, OnWarning);
  if (!png) return vio::Fail<VioPixmap*>(nullptr, "PNG: out of memory");
  png_infop info = png_create_info_struct(png);
  // Touched after a longjmp, so they live in memory that the jump leaves alone.
  VioPixmap* volatile pixmap = nullptr;
  png_bytep* volatile rows = nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    vio_free_pixmap(pixmap);
    vio_free(rows);
    return vio::Fail<VioPixmap*>(nullptr, "PNG: %s",
                                 source.message[0] ? source.message : "out of memory");
  }
  png_set_read_fn(png, &source, ReadBytes);
  png_set_sig_bytes(png, 8);
  // The picture limits below apply and name the size, not libpng's own (1,000,000 a side).
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  CheckSize(png, width, height, source.message, sizeof source.message);
  const int channels = png_get_channels(png, info);

  png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, tRNS to alpha
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) {
    std::snprintf(source.message, sizeof source.message, "unexpected row size");
    png_longjmp(png, 1);
  }

  const int bits = colour == PNG_COLOR_TYPE_PALETTE ? depth : depth * channels;
  pixmap = vio::NewPixmap(width, height, VIO_IMAGE_PNG, bits);
  rows = static_cast<png_bytep*>(vio_alloc(sizeof(png_bytep) * height));
  if (!pixmap || !rows) {
    std::snprintf(source.message, sizeof source.message, "%s",
                  pixmap ? "out of memory" : vio_error());
    png_longjmp(png, 1);
  }
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixmap->pixels + size_t(y) * width * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);  // through the end chunk: a file cut short is refused
  png_destroy_read_struct(&png, &info, nullptr);
  vio_free(rows);
  return pixmap;
}
