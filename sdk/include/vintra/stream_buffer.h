// stream_buffer.h - per-frame vertex and index data handed to OpenGL in a buffer object.
//
// A draw from client memory makes a threaded GL driver (Mesa's mesa_glthread) stop and run the
// draw on the calling thread, since the memory may change once the call returns. The same data
// copied into a buffer object lets the draw run on the driver's own thread. Each start() gives
// the buffer fresh storage, so a draw still reading the previous contents keeps them and the
// copy never waits for it. Without a threaded driver (the environment's mesa_glthread not
// true) the copy would buy nothing: start() then declines and the caller draws from its memory.
#ifndef VINTRA_STREAM_BUFFER_H
#define VINTRA_STREAM_BUFFER_H

#include <cstddef>
#include <cstdint>

namespace fx {

class StreamBuffer {
 public:
  // `target`: GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER. Nothing is made before start().
  explicit StreamBuffer(uint32_t target) : target_(target) {}
  ~StreamBuffer();
  StreamBuffer(const StreamBuffer&) = delete;
  StreamBuffer& operator=(const StreamBuffer&) = delete;

  // Binds the buffer to its target with room for `bytes` bytes. Needs a current GL context.
  // -> false, and the target left unbound, when no threaded driver was asked for or the
  // context makes no buffer object: the caller then hands OpenGL its client memory.
  bool start(size_t bytes);
  // Copies `bytes` bytes of `data` to `offset` in the storage start() made.
  void put(size_t offset, const void* data, size_t bytes);
  // Binds no buffer to the target again.
  void unbind();
  // After a draw from the buffer: hands the calls queued so far to the threaded driver's thread
  // (glFlush), so that a call that makes it stop later (a glGet) waits for that thread instead
  // of running the queued draw on the calling thread. Does nothing without the threaded driver.
  static void HandOver();
  // The address a gl*Pointer call or a draw takes for `offset` while the buffer is bound.
  static const void* At(size_t offset) { return reinterpret_cast<const void*>(offset); }

 private:
  uint32_t target_;
  uint32_t name_ = 0;
};

// Draws `count` indices of `type` (GL_UNSIGNED_SHORT or GL_UNSIGNED_INT) of primitive `mode` over
// vertices 0 to `lastVertex` of the arrays pointed at: copied through `indexBuffer` (one started
// as GL_ELEMENT_ARRAY_BUFFER) when a threaded driver was asked for, from client memory otherwise.
// Leaves the target unbound.
void DrawRangeElements(StreamBuffer& indexBuffer, uint32_t mode, uint32_t lastVertex, size_t count,
                       uint32_t type, const void* indices);

// Draws `count` 32-bit indices of primitive `mode` (GL_TRIANGLES, GL_QUADS ...) over interleaved
// vertices in a glInterleavedArrays `format` (GL_N3F_V3F, GL_C3F_V3F ...), `vertexBytes` bytes at
// `vertices`, the largest index being `lastVertex`: copied through the two buffers (one started
// as GL_ARRAY_BUFFER, one as GL_ELEMENT_ARRAY_BUFFER) when a threaded driver was asked for, from
// client memory otherwise. Leaves both targets unbound and the client arrays that
// glInterleavedArrays switched on, for the caller to switch off.
void DrawInterleavedElements(StreamBuffer& vertexBuffer, StreamBuffer& indexBuffer, uint32_t format,
                             const void* vertices, size_t vertexBytes, uint32_t mode,
                             const uint32_t* indices, size_t count, uint32_t lastVertex);

}  // namespace fx
#endif  // VINTRA_STREAM_BUFFER_H
