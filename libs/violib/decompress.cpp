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

extern "C" int vio_check_packed(const VioPackedBlock* block) {
  if (!block) return vio::Fail(0, "decompress: no block");
  if (block->packedSize < 0 || block->unpackedSize < 0)
    return vio::Fail(0, "decompress: negative size (packed %d, unpacked %d)", block->packedSize,
                     block->unpackedSize);
  if (!block->packed) return vio::Fail(0, "decompress: no packed bytes");
  const auto packedSize = static_cast<size_t>(block->packedSize);
  const auto unpackedSize = static_cast<size_t>(block->unpackedSize);

  // Exactly one frame, and one that can unpack to the expected size.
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
  return 1;
}

extern "C" int vio_decompress_into(const VioPackedBlock* block, void* destination) {
  if (!vio_check_packed(block)) return 0;
  const auto unpackedSize = static_cast<size_t>(block->unpackedSize);
  if (!destination && unpackedSize > 0) return vio::Fail(0, "decompress: no destination");
  ZSTD_DCtx* dctx = Context();
  if (!dctx) return vio::Fail(0, "decompress: out of memory");
  // A frame that holds more than the expected size fails here for lack of room.
  const size_t got = ZSTD_decompressDCtx(dctx, destination, unpackedSize, block->packed,
                                         static_cast<size_t>(block->packedSize));
  if (ZSTD_isError(got))
    return vio::Fail(0, "decompress: corrupt frame (%s)", ZSTD_getErrorName(got));
  if (got != unpackedSize)
    return vio::Fail(0, "decompress: the frame holds %zu bytes, expected %zu", got, unpackedSize);
  return 1;
}

extern "C" int vio_decompress(VioPackedBlock* block) {
  if (!block) return vio::Fail(0, "decompress: no block");
  block->output = nullptr;
  // Checked before anything is allocated.
  if (!vio_check_packed(block)) return 0;
  auto* output = static_cast<uint8_t*>(vio_alloc(static_cast<size_t>(block->unpackedSize)));
  if (!output) return 0;
  if (!vio_decompress_into(block, output)) {
    vio_free(output);
    return 0;
  }
  block->output = output;
  return 1;
}
