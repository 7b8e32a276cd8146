// payload_reader.h - reads the fields of one chunk payload in order.
//
// Every read checks that the field lies inside the payload; a read that would pass the
// end copies nothing, returns false and leaves the position where it was. Fields are
// little-endian and unaligned, so they are copied byte-wise. Large arrays may instead be
// borrowed: the reader then hands out a pointer into the payload (ArrayReading says when).
#ifndef LIBS_SCENE_PAYLOAD_READER_H
#define LIBS_SCENE_PAYLOAD_READER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace scenefile {

// Where one large array of a payload lies in the file: its first byte, its size and the
// alignment its elements need.
struct ArrayPlace {
  size_t offset;
  size_t bytes;
  size_t alignment;
};

// How the large arrays of a payload are read.
enum class ArrayReading {
  kCopy,    // copied out of the payload
  kBorrow,  // an array whose first element is aligned for its type points into the payload,
            // which must stay unchanged and alive; others are copied
  kBorrowChangeable,  // every array points into the payload, which the caller owns and lets
                      // the reader change: an array that is not aligned for its type is first
                      // moved down in place (by at most 3 bytes, over fields already read)
  kLocate,  // arrays are neither read nor borrowed: their places are listed and the position
            // moves past them, so only the other fields' bytes need to be there
};

class PayloadReader {
 public:
  // Reads payload[0 .. size); the payload must outlive the reader. With
  // ArrayReading::kBorrowChangeable the payload must be writable memory.
  PayloadReader(const uint8_t* payload, size_t size, ArrayReading arrays = ArrayReading::kCopy)
      : data_(payload), size_(payload ? size : 0), available_(size_), arrays_(arrays) {}

  // A reader that locates arrays (ArrayReading::kLocate) in a payload of `size` bytes of
  // which only the first `available` are at hand (the rest of the file is not read yet);
  // the payload starts at byte `fileOffset` of the file, and each array's place is appended
  // to `places`. A field beyond the available bytes fails to read, and ranOut() says so.
  PayloadReader(const uint8_t* payload, size_t size, size_t available, size_t fileOffset,
                std::vector<ArrayPlace>& places)
      : data_(payload),
        size_(payload ? size : 0),
        available_(available < size_ ? available : size_),
        arrays_(ArrayReading::kLocate),
        fileOffset_(fileOffset),
        places_(&places) {}

  // -> true and the next int32 / float in v, or false when fewer than 4 bytes are left.
  bool readInt(int32_t& v) { return readBytes(&v, 4); }
  bool readFloat(float& v) { return readBytes(&v, 4); }
  // -> true after copying the next n bytes to destination, or false when fewer are left.
  bool readBytes(void* destination, size_t n) {
    if (n > size_ - position_) return false;
    if (position_ + n > available_) return ranOut_ = true, false;
    if (n) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return true;
  }

  // Borrows the next n elements of T, as ArrayReading allows: -> true with `elements`
  // pointing at them in the payload and `changeable` saying whether they may be changed
  // in place, and the position advanced; or false, with nothing read, when the array is to
  // be copied (kCopy, an unaligned array under kBorrow, n of 0) or fewer bytes are left.
  template <class T>
  bool borrow(size_t n, const T*& elements, bool& changeable) {
    if (arrays_ == ArrayReading::kCopy || arrays_ == ArrayReading::kLocate || n == 0 ||
        n > (size_ - position_) / sizeof(T))
      return false;
    const size_t bytes = n * sizeof(T);
    const uint8_t* at = data_ + position_;
    const size_t misaligned = reinterpret_cast<uintptr_t>(at) % alignof(T);
    if (misaligned) {
      // Only bytes already read, and not lent out, may be overwritten.
      if (arrays_ != ArrayReading::kBorrowChangeable || position_ - lentEnd_ < misaligned)
        return false;
      uint8_t* to = const_cast<uint8_t*>(at) - misaligned;
      std::memmove(to, at, bytes);
      at = to;
    }
    elements = reinterpret_cast<const T*>(at);
    changeable = arrays_ == ArrayReading::kBorrowChangeable;
    position_ += bytes;
    lentEnd_ = position_ - misaligned;
    return true;
  }

  // Under ArrayReading::kLocate: notes the place of the next n elements of T and moves past
  // them. -> true; false when the reader does not locate arrays or fewer bytes are left.
  template <class T>
  bool locate(size_t n) {
    if (arrays_ != ArrayReading::kLocate || n > (size_ - position_) / sizeof(T)) return false;
    places_->push_back({fileOffset_ + position_, n * sizeof(T), alignof(T)});
    position_ += n * sizeof(T);
    return true;
  }
  // True after a read failed only because the bytes it needed are not at hand yet.
  bool ranOut() const { return ranOut_; }

  size_t position() const { return position_; }
  size_t remaining() const { return size_ - position_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  size_t available_;  // bytes at hand: size_, except for a locating reader
  ArrayReading arrays_;
  size_t lentEnd_ = 0;  // end of the bytes lent out last (payload offset)
  bool ranOut_ = false;
  size_t fileOffset_ = 0;
  std::vector<ArrayPlace>* places_ = nullptr;
};

}  // namespace scenefile
#endif  // LIBS_SCENE_PAYLOAD_READER_H
