// Pixmaps, and the image readers that fetch a file through the drivers and pick a decoder.
#include <cctype>
#include <cstring>
#include <string>

#include "internal.h"

// Creates and frees pixmaps, and turns image bytes or files into them. Reads by path load the
// whole file up to a size limit, decode it and release the file bytes; in-memory decoding skips
// the loading. The general entry points choose the decoder from an extension, while the per-format
// readers fix it in advance. A pixmap is two allocations, the record and its pixels, so it must go
// back through vio_free_pixmap.
VioPixmap* vio::NewPixmap(long width, long height, int format, int bitsPerPixel) {
  if (width <= 0 || height <= 0 || width > VIO_IMAGE_MAX_SIDE || height > VIO_IMAGE_MAX_SIDE ||
      width * height > VIO_IMAGE_MAX_PIXELS)
    return Fail<VioPixmap*>(nullptr, "image size %ldx%ld out of range", width, height);
  auto* pixmap = static_cast<VioPixmap*>(vio_alloc(sizeof(VioPixmap)));
  // vio_alloc has already set the error here.
  if (!pixmap) return nullptr;
  // Always four bytes per pixel, whatever bitsPerPixel says: 640x480 takes 1228800 bytes.
  pixmap->pixels = static_cast<uint8_t*>(vio_alloc(static_cast<size_t>(width * height * 4)));
  if (!pixmap->pixels) {
    vio_free(pixmap);
    return nullptr;
  }
  pixmap->width = static_cast<int32_t>(width);
  pixmap->height = static_cast<int32_t>(height);
  pixmap->library[0] = format;
  pixmap->library[1] = bitsPerPixel;
  pixmap->library[2] = 0;
  return pixmap;
}

extern "C" void vio_free_pixmap(VioPixmap* pixmap) {
  if (!pixmap) return;
  vio_free(pixmap->pixels);
  vio_free(pixmap);
}

namespace {

using Decoder = VioPixmap* (*)(const void*, size_t);

// The decoder for an extension ("jpg", ".JPG", "dir/x.jpg"), or null.
Decoder DecoderFor(const char* extension) {
  if (!extension) return nullptr;
  const char* dot = std::strrchr(extension, '.');
  std::string ext = dot ? dot + 1 : extension;
  // tolower is undefined for negative values, which a plain char above 127 can have, hence the
  // cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "jpg" || ext == "jpeg") return vio_decode_jpeg;
  if (ext == "tga") return vio_decode_tga;
  if (ext == "pcx") return vio_decode_pcx;
  if (ext == "gif") return vio_decode_gif;
  if (ext == "png") return vio_decode_png;
  return nullptr;
}

VioPixmap* ReadWith(Decoder decode, const char* path) {
  void* bytes = nullptr;
  size_t size = 0;
  if (!vio_load_at_most(path, VIO_IMAGE_MAX_FILE_BYTES, &bytes, &size)) return nullptr;
  VioPixmap* pixmap = decode(bytes, size);
  // Freed before the result is checked, so a failed decode releases the file bytes too.
  vio_free(bytes);
  if (!pixmap) return vio::Fail<VioPixmap*>(nullptr, "%s: %s", path, vio_error());
  return pixmap;
}

}  // namespace

extern "C" VioPixmap* vio_decode_image(const void* bytes, size_t size, const char* extension) {
  Decoder decode = DecoderFor(extension);
  if (!decode)
    return vio::Fail<VioPixmap*>(nullptr, "no image reader for '%s'",
                                 extension ? extension : "(null)");
  return decode(bytes, size);
}

extern "C" VioPixmap* vio_read_image(const char* path) {
  // Only the file name's own extension counts, not a dot in a directory name.
  const char* name = path;
  // For "shots.png/readme" this leaves "readme"; a null path leaves name null.
  for (const char* p = path; p && *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  // DecoderFor also accepts a bare extension, so without the dot test a file named just "png"
  // would be taken for a PNG image.
  Decoder decode = name && std::strchr(name, '.') ? DecoderFor(name) : nullptr;
  if (!decode)
    return vio::Fail<VioPixmap*>(nullptr, "%s: no image reader for this extension",
                                 path ? path : "(null)");
  return ReadWith(decode, path);
}

// These readers ignore the file name's extension, so a JPEG stored as "photo.dat" can still be
// read.
extern "C" VioPixmap* vio_read_jpeg(const char* path) { return ReadWith(vio_decode_jpeg, path); }
extern "C" VioPixmap* vio_read_tga(const char* path) { return ReadWith(vio_decode_tga, path); }
extern "C" VioPixmap* vio_read_pcx(const char* path) { return ReadWith(vio_decode_pcx, path); }
extern "C" VioPixmap* vio_read_gif(const char* path) { return ReadWith(vio_decode_gif, path); }
extern "C" VioPixmap* vio_read_png(const char* path) { return ReadWith(vio_decode_png, path); }
