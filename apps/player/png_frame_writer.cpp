/*
 * Moves finished frames from the drawing thread to worker threads, which compress them with libpng
 * and write them to disk. captureBackBuffer reads the pixels and passes them to submit, which
 * queues a job; work takes it from the queue and runs WritePngFile with the lock released. One
 * mutex guards the queue, the busy count, the spare buffers and the first error, and one condition
 * variable wakes both sides. Once an error is kept, submit refuses further frames with that
 * message.
 */
#include "png_frame_writer.h"

#include <GL/gl.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace player {

namespace {

// Plain characters instead of a std::string, so a longjmp past it skips no destructor. An empty
// message means libpng reported nothing.
struct PngFailure {
  char message[200] = {};
};

// libpng requires that an error handler does not return. The text is copied first, cut to 199
// characters, then the jump lands at the setjmp in Encode.
void OnPngError(png_structp png, png_const_charp text) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", text);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The libpng part, apart so that no C++ object lives across its longjmp.
bool Encode(std::FILE* file, const uint8_t* rgb, int width, int height,
            std::vector<png_bytep>& rows, PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 on the first pass; a later libpng error comes back here with 1, so this one
  // branch frees the structs for every failure after it.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  // Speed first: zlib's fastest level with the "up" filter, which suits rendered pictures
  // (large smooth areas) nearly as well as choosing a filter per row, at a fraction of the work.
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  // OpenGL gives the bottom row first: the PNG's rows are taken from the last one back.
  const size_t stride = static_cast<size_t>(width) * 3;
  // Only pointers are set, so rgb must stay alive until png_write_png returns. With height 480,
  // row 0 points at stride * 479, the last row in memory.
  for (int y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] =
        const_cast<png_bytep>(rgb + stride * static_cast<size_t>(height - 1 - y));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string WritePngFile(const std::string& path, const uint8_t* rgb, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "Can't write the frame " + path + ": " + std::strerror(errno);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  PngFailure failure;
  errno = 0;
  const bool encoded = Encode(file, rgb, width, height, rows, failure);
  // Saved at once, because fflush and fclose can overwrite errno.
  const int writeErrno = errno;
  // Buffered bytes may fail to reach the disk only at the flush or the close, so both count
  // towards success.
  const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
  const bool closed = std::fclose(file) == 0;
  if (encoded && flushed && closed) return {};
  std::remove(path.c_str());
  // The most exact reason wins: libpng's own text, then errno from encoding, then errno from
  // flushing or closing, and EIO when none was set.
  std::string reason = failure.message[0] ? failure.message
                       : writeErrno       ? std::strerror(writeErrno)
                                          : std::strerror(errno ? errno : EIO);
  return "Can't write the frame " + path + ": " + reason;
}

PngFrameWriter::PngFrameWriter(int threads) {
  // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 1.
  // With 16 processors it gives 4 threads and a limit of 8 frames.
  if (threads <= 0)
    threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  limit_ = 2 * static_cast<size_t>(threads);
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

PngFrameWriter::~PngFrameWriter() {
  {
    // Set under the mutex, so a worker that has just tested its condition can't fall asleep and
    // miss the wake-up. The workers leave only when the queue is empty, so the joins wait for the
    // queued frames.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PngFrameWriter::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and nothing left to write
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    // Raised under the same lock as the pop: the sum jobs_.size() + busy_ stays the same, and
    // finish can't take an empty queue for finished work while a frame is still being written.
    ++busy_;
    lock.unlock();
    std::string error = WritePngFile(job.path, job.rgb.data(), job.width, job.height);
    lock.lock();
    --busy_;
    // A later failure doesn't replace the first message, and frames already queued are still
    // tried.
    if (!error.empty() && error_.empty()) error_ = std::move(error);
    spare_.push_back(std::move(job.rgb));
    changed_.notify_all();
  }
}

std::string PngFrameWriter::submit(const std::string& path, std::vector<uint8_t> rgb, int width,
                                   int height) {
  std::unique_lock<std::mutex> lock(mutex_);
  // An error also ends the wait, so the caller learns of it without waiting for room.
  changed_.wait(lock, [this] { return jobs_.size() + busy_ < limit_ || !error_.empty(); });
  if (!error_.empty()) return error_;
  jobs_.push_back(Job{path, std::move(rgb), width, height});
  changed_.notify_all();
  return {};
}

std::string PngFrameWriter::captureBackBuffer(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels;
  {
    // Wait for room first, so that a buffer a writer gives back can be used again.
    std::unique_lock<std::mutex> lock(mutex_);
    // The room found here is still there in submit: only the calling thread adds jobs, and the
    // workers only lower the count.
    changed_.wait(lock, [this] { return jobs_.size() + busy_ < limit_ || !error_.empty(); });
    if (!error_.empty()) return error_;
    if (!spare_.empty()) {
      pixels = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  pixels.resize(static_cast<size_t>(width) * height * 3);
  // The default alignment of 4 would pad rows: a width of 642 takes 1926 bytes, padded to 1928,
  // which neither this buffer nor the encoder's stride allows for.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  return submit(path, std::move(pixels), width, height);
}

std::string PngFrameWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return jobs_.empty() && busy_ == 0; });
  return error_;
}

}  // namespace player
