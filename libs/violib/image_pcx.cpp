// PCX decoding, our own reader.
//
// Format: a 128-byte header (little-endian), the pixel data, and for 8-bit pictures a palette.
//   0 manufacturer 10; 1 version; 2 encoding (1 RLE, 0 plain); 3 bits per pixel per plane;
//   4..11 xmin, ymin, xmax, ymax (16-bit, inclusive); 65 number of planes;
//   66 bytes per line of one plane (16-bit, at least the width).
// Each scanline is one line per plane: 1 plane of palette indices, or 3 (red, green, blue) or
// 4 (with alpha) planes of 8-bit samples. RLE: a byte with its top two bits set is a run of
// (byte & 63) copies of the next byte; any other byte stands for itself. Runs may cross the
// end of a line, so the data is decoded as one stream.
// The 256-colour palette: the byte 12, then 256 red-green-blue triples, the last 769 bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "internal.h"

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kPaletteSize = 769;

unsigned Word16(const uint8_t* p) { return p[0] | (p[1] << 8u); }

// Decodes the pixel stream into `out` (all scanlines, planes one after another).
// -> true when the stream held enough bytes.
bool Unpack(const uint8_t* in, size_t inSize, bool rle, std::vector<uint8_t>& out) {
  if (!rle) {
    if (inSize < out.size()) return false;
    std::memcpy(out.data(), in, out.size());
    return true;
  }
  size_t i = 0, o = 0;
  while (o < out.size()) {
    if (i >= inSize) return false;
    uint8_t value = in[i++];
    size_t count = 1;
    if ((value & 0xC0) == 0xC0) {
      count = value & 0x3F;
      if (i >= inSize) return false;
      value = in[i++];
    }
    // A run that crosses the end of the picture is cut; writers pad the last line.
    if (count > out.size() - o) count = out.size() - o;
    std::memset(out.data() + o, value, count);
    o += count;
  }
  return true;
}

}  // namespace

extern "C" VioPixmap* vio_decode_pcx(const void* bytes, size_t size) {
  const auto* data = static_cast<const uint8_t*>(bytes);
  if (!data || size < kHeaderSize)
    return vio::Fail<VioPixmap*>(nullptr, "PCX: shorter than its 128-byte header");
  if (data[0] != 10)
    return vio::Fail<VioPixmap*>(nullptr, "PCX: not a PCX file (first byte %u)", data[0]);
  const unsigned encoding = data[2], bits = data[3], planes = data[65];
  const unsigned xmin = Word16(data + 4), ymin = Word16(data + 6);
  const unsigned xmax = Word16(data + 8), ymax = Word16(data + 10);
  const unsigned lineBytes = Word16(data + 66);
  if (encoding > 1) return vio::Fail<VioPixmap*>(nullptr, "PCX: unknown encoding %u", encoding);
  if (bits != 8 || (planes != 1 && planes != 3 && planes != 4))
    return vio::Fail<VioPixmap*>(nullptr, "PCX: %u planes of %u bits not supported", planes, bits);
  if (xmax < xmin || ymax < ymin)
    return vio::Fail<VioPixmap*>(nullptr, "PCX: bad window %u,%u..%u,%u", xmin, ymin, xmax, ymax);
  const long width = long(xmax) - xmin + 1, height = long(ymax) - ymin + 1;
  if (long(lineBytes) < width)
    return vio::Fail<VioPixmap*>(nullptr, "PCX: %u bytes per line for %ld pixels", lineBytes,
                                 width);

  const uint8_t* palette = nullptr;
  size_t dataEnd = size;
  if (planes == 1) {
    if (size < kHeaderSize + kPaletteSize || data[size - kPaletteSize] != 12)
      return vio::Fail<VioPixmap*>(nullptr, "PCX: 8-bit picture without its 256-colour palette");
    palette = data + size - kPaletteSize + 1;
    dataEnd = size - kPaletteSize;
  }

  // Each input byte yields at most 63 (RLE) or 1 (plain) bytes: a short file cannot ask for a
  // large buffer.
  const size_t scanline = size_t(lineBytes) * planes;
  const size_t available = dataEnd - kHeaderSize;
  if (scanline * size_t(height) > available * (encoding == 1 ? 63 : 1))
    return vio::Fail<VioPixmap*>(nullptr, "PCX: pixel data ends early");
  VioPixmap* pixmap = vio::NewPixmap(width, height, VIO_IMAGE_PCX, int(bits * planes));
  if (!pixmap) return vio::Fail<VioPixmap*>(nullptr, "PCX: %s", vio_error());
  std::vector<uint8_t> stream;
  try {
    stream.resize(scanline * size_t(height));
  } catch (...) {
    vio_free_pixmap(pixmap);
    return vio::Fail<VioPixmap*>(nullptr, "PCX: out of memory");
  }
  if (!Unpack(data + kHeaderSize, available, encoding == 1, stream)) {
    vio_free_pixmap(pixmap);
    return vio::Fail<VioPixmap*>(nullptr, "PCX: pixel data ends early");
  }

  uint8_t* out = pixmap->pixels;
  for (long y = 0; y < height; ++y) {
    const uint8_t* line = stream.data() + scanline * size_t(y);
    for (long x = 0; x < width; ++x, out += 4) {
      if (palette) {
        const uint8_t* rgb = palette + 3 * line[x];
        out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2], out[3] = 255;
      } else {
        out[0] = line[x];
        out[1] = line[lineBytes + x];
        out[2] = line[2 * lineBytes + x];
        out[3] = planes == 4 ? line[3 * lineBytes + x] : 255;
      }
    }
  }
  return pixmap;
}
