// Fuzz target: the PNG reader, decoding from memory.
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzImageDecoder(vio_decode_png, data, size);
}
