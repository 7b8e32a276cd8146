// payload_reader.h - reads the fields of one chunk payload in order.
//
// Every read checks that the field lies inside the payload; a read that would pass the
// end copies nothing, returns false and leaves the position where it was. Fields are
// little-endian and unaligned, so they are copied byte-wise.
#ifndef LIBS_SCENE_PAYLOAD_READER_H
#define LIBS_SCENE_PAYLOAD_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace scenefile {

class PayloadReader {
 public:
  // Reads payload[0 .. size); the payload must outlive the reader.
  PayloadReader(const uint8_t* payload, size_t size) : data_(payload), size_(payload ? size : 0) {}

  // -> true and the next int32 / float in v, or false when fewer than 4 bytes are left.
  bool readInt(int32_t& v) { return readBytes(&v, 4); }
  bool readFloat(float& v) { return readBytes(&v, 4); }
  // -> true after copying the next n bytes to destination, or false when fewer are left.
  bool readBytes(void* destination, size_t n) {
    if (n > size_ - position_) return false;
    if (n) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return true;
  }

  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace scenefile
#endif  // LIBS_SCENE_PAYLOAD_READER_H
