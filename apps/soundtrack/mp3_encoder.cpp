/*
 * Feeds 16-bit samples through LAME in chunks and gathers the MP3 bytes in memory. The order
 * matters: the settings go in before lame_init_params, the flush follows the last chunk, and the
 * finished information frame can be fetched only after that flush. A failure returns false with a
 * message, and out may then hold a partial stream.
 */
#include "mp3_encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>

namespace soundtrack {

bool EncodeMp3(const int16_t* samples, size_t frames, int channels, int rate, int kbps,
               std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (channels != 1 && channels != 2) {
    error = "MP3 encoding takes 1 or 2 channels, not " + std::to_string(channels);
    return false;
  }
  // The deleter closes the encoder on every return path, including the early error ones.
  std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
  if (!lame) {
    error = "the MP3 encoder cannot start";
    return false;
  }
  lame_set_in_samplerate(lame.get(), rate);
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_num_channels(lame.get(), channels);
  lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_brate(lame.get(), kbps);
  lame_set_quality(lame.get(), 5);
  lame_set_bWriteVbrTag(lame.get(), 1);  // the information frame: exact length for gapless decoding
  // With no ID3 tag written in front, the stream begins with the information frame, which is what
  // lets the final copy overwrite it at out.begin().
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) {
    error = "the MP3 encoder refuses " + std::to_string(rate) + " Hz at " + std::to_string(kbps) +
            " kbit/s";
    return false;
  }
  constexpr size_t kChunk = 8192;
  // LAME's stated worst case for one call is 1.25 times the samples plus 7200 bytes, here 10240 +
  // 7200 = 17440.
  std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
  std::vector<int16_t> left(kChunk), right(kChunk);
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kChunk, frames - done);
    int bytes = 0;
    if (channels == 2) {
      // done counts frames, so the interleaved offset is twice that. The cast is needed because
      // LAME declares this parameter non-const.
      bytes = lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(samples + 2 * done),
                                             static_cast<int>(n), buffer.data(),
                                             static_cast<int>(buffer.size()));
    } else {
      bytes = lame_encode_buffer(lame.get(), samples + done, samples + done, static_cast<int>(n),
                                 buffer.data(), static_cast<int>(buffer.size()));
    }
    if (bytes < 0) {
      error = "the MP3 encoder failed (" + std::to_string(bytes) + ")";
      return false;
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + bytes);
    done += n;
  }
  // LAME holds back samples between calls; without the flush the end of the sound would be lost.
  const int tail = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
  if (tail < 0) {
    error = "the MP3 encoder failed at the end (" + std::to_string(tail) + ")";
    return false;
  }
  out.insert(out.end(), buffer.begin(), buffer.begin() + tail);
  // The information frame was left blank at the start; now that the length is known, fill it in.
  const size_t tagBytes = lame_get_lametag_frame(lame.get(), buffer.data(), buffer.size());
  if (tagBytes > 0 && tagBytes <= out.size())
    std::copy(buffer.begin(), buffer.begin() + tagBytes, out.begin());
  return true;
}

}  // namespace soundtrack
