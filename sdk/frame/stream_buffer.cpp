#include "vintra/stream_buffer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace fx {

namespace {

// Whether Mesa was asked for its threaded dispatch, as the player does before it makes its
// context. Without it a draw from client memory costs no copy, so the buffer is not used.
bool ThreadedDispatchAsked() {
  const char* value = std::getenv("mesa_glthread");
  if (!value) return false;
  for (const char* yes : {"true", "1", "yes", "on"})
    if (std::strcmp(value, yes) == 0) return true;
  return false;
}

bool Threaded() {
  static const bool asked = ThreadedDispatchAsked();
  return asked;
}

}  // namespace

StreamBuffer::~StreamBuffer() {
  // Without a current context the call does nothing; the context's end frees the name with it.
  if (name_) glDeleteBuffers(1, &name_);
}

bool StreamBuffer::start(size_t bytes) {
  if (!Threaded()) return false;
  if (!name_) glGenBuffers(1, &name_);
  if (!name_) return false;
  glBindBuffer(target_, name_);
  glBufferData(target_, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
  return true;
}

void StreamBuffer::put(size_t offset, const void* data, size_t bytes) {
  // The threaded dispatch queues a copy this small with the call; a larger one makes it stop,
  // run the calls it has queued but not yet handed over (the last draws) on this thread, and
  // copy here. In pieces, the data goes through its queue and this thread never stops.
  constexpr size_t kPiece = 4096;
  const char* from = static_cast<const char*>(data);
  for (size_t done = 0; done < bytes; done += kPiece)
    glBufferSubData(target_, GLintptr(offset + done), GLsizeiptr(std::min(kPiece, bytes - done)),
                    from + done);
}

void StreamBuffer::HandOver() {
  if (Threaded()) glFlush();
}

void StreamBuffer::unbind() { glBindBuffer(target_, 0); }

void DrawRangeElements(StreamBuffer& indexBuffer, uint32_t mode, uint32_t lastVertex, size_t count,
                       uint32_t type, const void* indices) {
  const size_t bytes = count * (type == GL_UNSIGNED_SHORT ? sizeof(uint16_t) : sizeof(uint32_t));
  if (indexBuffer.start(bytes)) {
    indexBuffer.put(0, indices, bytes);
    glDrawRangeElements(mode, 0, lastVertex, GLsizei(count), type, StreamBuffer::At(0));
    indexBuffer.unbind();
    return;
  }
  glDrawRangeElements(mode, 0, lastVertex, GLsizei(count), type, indices);
}

void DrawInterleavedElements(StreamBuffer& vertexBuffer, StreamBuffer& indexBuffer, uint32_t format,
                             const void* vertices, size_t vertexBytes, uint32_t mode,
                             const uint32_t* indices, size_t count, uint32_t lastVertex) {
  if (vertexBuffer.start(vertexBytes)) {
    vertexBuffer.put(0, vertices, vertexBytes);
    glInterleavedArrays(format, 0, StreamBuffer::At(0));
    vertexBuffer.unbind();  // the pointers keep the buffer they were set with
  } else {
    glInterleavedArrays(format, 0, vertices);
  }
  DrawRangeElements(indexBuffer, mode, lastVertex, count, GL_UNSIGNED_INT, indices);
}

}  // namespace fx
