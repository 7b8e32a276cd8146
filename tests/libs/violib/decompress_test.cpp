// Compressed blocks: one zstd frame of a known unpacked size, or a failure.
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "libs/violib/violib.h"

namespace {

// A frame with its content size and a checksum, as the archive writer makes them.
std::string Frame(const std::string& content) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(content.size()), '\0');
  // The buffer is first sized for the worst case, then cut to the length the compressor returns.
  out.resize(ZSTD_compress2(cctx, out.data(), out.size(), content.data(), content.size()));
  ZSTD_freeCCtx(cctx);
  return out;
}

// A frame written by the streaming interface, which does not record the content size.
std::string FrameWithoutSize(const std::string& content) {
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  std::string out(ZSTD_compressBound(content.size()) + 64, '\0');
  ZSTD_inBuffer in{content.data(), content.size(), 0};
  ZSTD_outBuffer o{out.data(), out.size(), 0};
  // With ZSTD_e_end the call returns how much is still to be flushed, so 0 means the frame is
  // complete. Only then is o.pos the full frame length.
  while (ZSTD_compressStream2(cctx, &o, &in, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(cctx);
  out.resize(o.pos);
  return out;
}

// The output is empty after a failure and also after unpacking an empty frame, so result has to be
// checked to tell them apart.
struct Outcome {
  int result;
  std::string output;
};

constexpr size_t kGuard = 16;
constexpr char kGuardByte = char(0xab);

// packedSize: the size to claim, or kActualSize for the string's own.
constexpr long kActualSize = LONG_MIN;

// Runs the same block through vio_decompress and vio_decompress_into and checks that they agree.
// The block starts with a bogus non-null output, so a failing vio_decompress passes only if it
// sets the pointer to null itself.
Outcome Unpack(const std::string& packed, long unpackedSize, long packedSize = kActualSize) {
  VioPackedBlock block{
      static_cast<int32_t>(packedSize == kActualSize ? long(packed.size()) : packedSize),
      static_cast<int32_t>(unpackedSize), 0, packed.data(), reinterpret_cast<void*>(1)};
  const int result = vio_decompress(&block);
  Outcome out{result, {}};
  if (block.output) out.output.assign(static_cast<char*>(block.output), size_t(unpackedSize));
  vio_free(block.output);
  if (!result) {
    EXPECT_EQ(block.output, nullptr);
  }
  // Unpacking into a caller's buffer gives the same answer and never writes past its room.
  const std::string message = vio_error();
  // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
  // length. For -1 the buffer is just the 16 guard bytes, and the guard always sits directly
  // behind the claimed size.
  std::string into(size_t(std::max(unpackedSize, 0L)) + kGuard, kGuardByte);
  block.output = reinterpret_cast<void*>(1);
  EXPECT_EQ(vio_decompress_into(&block, into.data()), result);
  EXPECT_EQ(block.output, reinterpret_cast<void*>(1)) << "output is left alone";
  EXPECT_EQ(into.substr(into.size() - kGuard), std::string(kGuard, kGuardByte));
  if (result) {
    EXPECT_EQ(into.substr(0, size_t(unpackedSize)), out.output);
  } else {
    EXPECT_STRNE(vio_error(), "");
    // Puts back the message of the first call, so the caller's check of vio_error() tests
    // vio_decompress and not the second call. The "%s" keeps percent signs in the message from
    // being read as a format.
    vio_set_error("%s", message.c_str());
  }
  return out;
}

const std::string kText = "The quick brown fox jumps over the lazy dog. " + std::string(3000, 'z');

TEST(Decompress, UnpacksExactlyTheExpectedSize) {
  for (const std::string& packed : {Frame(kText), FrameWithoutSize(kText)}) {
    const Outcome out = Unpack(packed, long(kText.size()));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.output, kText);
  }
  const Outcome empty = Unpack(Frame(""), 0);
  EXPECT_EQ(empty.result, 1);
}

TEST(Decompress, RefusesEveryMismatchAndCorruption) {
  const std::string good = Frame(kText);
  const long size = long(kText.size());
  std::string flipped = good;
  // XOR with a non-zero value always changes the byte.
  flipped[flipped.size() / 2] ^= 0x5a;
  // Some cases are built so that a simpler check would miss them. Dropping three bytes cuts only
  // into the four-byte checksum at the end, with the content still whole. Two frames claim size *
  // 2, exactly what both would unpack to together. Empty input claims 0 bytes, so the sizes agree
  // and it must still be refused.
  struct Case {
    const char* what;
    std::string packed;
    long unpacked;
    long packedSize;
  } cases[] = {
      {"unpacked size one too small", good, size - 1, kActualSize},
      {"unpacked size one too large", good, size + 1, kActualSize},
      {"no size in the frame, expected larger", FrameWithoutSize(kText), size + 1, kActualSize},
      {"no size in the frame, expected smaller", FrameWithoutSize(kText), size - 1, kActualSize},
      {"truncated frame", good.substr(0, good.size() - 3), size, kActualSize},
      {"two frames", good + good, size * 2, kActualSize},
      {"trailing garbage", good + "xyz", size, kActualSize},
      {"not a frame", std::string(64, 'x'), 64, kActualSize},
      {"flipped byte inside", flipped, size, kActualSize},
      {"empty packed bytes", "", 0, kActualSize},
      {"negative unpacked size", good, -1, kActualSize},
      {"negative packed size", good, size, -5},
  };
  for (const Case& c : cases) {
    const Outcome out = Unpack(c.packed, c.unpacked, c.packedSize);
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_STRNE(vio_error(), "") << c.what;
  }
}

}  // namespace
