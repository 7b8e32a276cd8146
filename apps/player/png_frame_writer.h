// png_frame_writer.h - captured frames written as PNG files on worker threads, so that the next
// frame draws while the last ones compress.
#ifndef APPS_PLAYER_PNG_FRAME_WRITER_H
#define APPS_PLAYER_PNG_FRAME_WRITER_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace player {

// Writes `rgb` (width x height RGB, rows bottom first as OpenGL reads them) to `path` as an
// 8-bit RGB PNG with the top row first, compressed for speed (zlib level 1, the "up" filter).
// -> empty, or a message naming the file and the reason; a file that could not be finished is
// removed.
std::string WritePngFile(const std::string& path, const uint8_t* rgb, int width, int height);

// A queue of frames and the threads that write them. Not copyable; all calls from one thread
// (the drawing thread). At most `2 x threads` frames wait, so memory stays bounded: a full queue
// makes submit wait for a writer.
class PngFrameWriter {
 public:
  // threads: writer threads (0: one per processor, at most 4).
  explicit PngFrameWriter(int threads = 0);
  ~PngFrameWriter();  // finishes what was submitted
  PngFrameWriter(const PngFrameWriter&) = delete;
  PngFrameWriter& operator=(const PngFrameWriter&) = delete;

  // Reads the back buffer of the current GL context (width x height from the lower left corner)
  // and queues it for `path`. -> empty, or the message of an earlier frame that failed (then
  // nothing more is queued).
  std::string captureBackBuffer(const std::string& path, int width, int height);

  // Queues a frame already read (rows bottom first). -> as captureBackBuffer.
  std::string submit(const std::string& path, std::vector<uint8_t> rgb, int width, int height);

  // Waits until every queued frame is written. -> empty, or the first failure's message.
  std::string finish();

 private:
  struct Job {
    std::string path;
    std::vector<uint8_t> rgb;
    int width, height;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  size_t busy_ = 0, limit_ = 0;
  bool stopping_ = false;
  std::string error_;
  std::vector<std::vector<uint8_t>> spare_;  // buffers of written frames, used again
  std::vector<std::thread> threads_;
};

}  // namespace player
#endif
