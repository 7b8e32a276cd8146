// Compressed blocks: each block is exactly one zstd frame that unpacks to a size known in advance.
#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_decompressBound
#include <zstd.h>

#include "internal.h"

namespace {

// One decompression context for the process, made on first use: creating one per block costs
// more than unpacking a small entry.
ZSTD_DCtx* Context() {
  static ZSTD_DCtx* dctx = ZSTD_createDCtx();
  return dctx;
}

}  // namespace

extern "C" int vio_decompress(VioPackedBlock* block) {
  if (!block) return vio::Fail(0, "decompress: no block");
  block->output = nullptr;
  if (block->packedSize < 0 || block->unpackedSize < 0)
    return vio::Fail(0, "decompress: negative size (packed %d, unpacked %d)", block->packedSize,
                     block->unpackedSize);
  if (!block->packed) return vio::Fail(0, "decompress: no packed bytes");
  const auto packedSize = static_cast<size_t>(block->packedSize);
  const auto unpackedSize = static_cast<size_t>(block->unpackedSize);

  // Exactly one frame, and one that can unpack to the expected size, before allocating anything.
  const size_t frameSize = ZSTD_findFrameCompressedSize(block->packed, packedSize);
  if (ZSTD_isError(frameSize))
    return vio::Fail(0, "decompress: not a zstd frame (%s)", ZSTD_getErrorName(frameSize));
  if (frameSize != packedSize)
    return vio::Fail(0, "decompress: the frame takes %zu of %zu packed bytes", frameSize,
                     packedSize);
  const unsigned long long declared = ZSTD_getFrameContentSize(block->packed, packedSize);
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != unpackedSize)
    return vio::Fail(0, "decompress: the frame holds %llu bytes, expected %zu", declared,
                     unpackedSize);
  const unsigned long long bound = ZSTD_decompressBound(block->packed, packedSize);
  if (bound == ZSTD_CONTENTSIZE_ERROR || bound < unpackedSize)
    return vio::Fail(0, "decompress: %zu packed bytes cannot hold %zu bytes", packedSize,
                     unpackedSize);

  ZSTD_DCtx* dctx = Context();
  if (!dctx) return vio::Fail(0, "decompress: out of memory");
  auto* output = static_cast<uint8_t*>(vio_alloc(unpackedSize));
  if (!output) return 0;
  // A frame that holds more than the expected size fails here for lack of room.
  const size_t got = ZSTD_decompressDCtx(dctx, output, unpackedSize, block->packed, packedSize);
  if (ZSTD_isError(got) || got != unpackedSize) {
    vio_free(output);
    if (ZSTD_isError(got))
      return vio::Fail(0, "decompress: corrupt frame (%s)", ZSTD_getErrorName(got));
    return vio::Fail(0, "decompress: the frame holds %zu bytes, expected %zu", got, unpackedSize);
  }
  block->output = output;
  return 1;
}
