#include "vintra/stream_buffer.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace fx {

StreamBuffer::~StreamBuffer() {
  // Without a current context the call does nothing; the context's end frees the name with it.
  if (name_) glDeleteBuffers(1, &name_);
}

bool StreamBuffer::start(size_t bytes) {
  if (!name_) glGenBuffers(1, &name_);
  if (!name_) return false;
  glBindBuffer(target_, name_);
  glBufferData(target_, GLsizeiptr(bytes), nullptr, GL_STREAM_DRAW);
  return true;
}

void StreamBuffer::put(size_t offset, const void* data, size_t bytes) {
  glBufferSubData(target_, GLintptr(offset), GLsizeiptr(bytes), data);
}

void StreamBuffer::unbind() { glBindBuffer(target_, 0); }

}  // namespace fx
