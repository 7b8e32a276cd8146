/*
 * Walks a chunk tree in place, depth first, keeping copies of the enclosing chunks on a stack.
 * begin, next and enterChildren go through load, which checks a header before it becomes current_;
 * leaveChildren restores the parent, from which next steps over the whole subtree. The returned
 * pointers all refer to current_, so each successful move overwrites what an earlier pointer
 * shows. An error stays set, and stops the walk, until begin is called again.
 */
#include "chunk_walker.h"

#include <cstring>

#include "format.h"

namespace scenefile {

namespace {

// Copied bytewise because chunks are not aligned, so p may be any address.
int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::string TypeBytes(uint32_t type) {
  char bytes[5];
  std::memcpy(bytes, &type, 4);
  bytes[4] = 0;
  // Like "%s", it stops at a zero byte; the bytes before it are written as TypeText writes them.
  uint32_t shown = 0;
  const size_t length = std::strlen(bytes);
  std::memcpy(&shown, bytes, length);
  std::string text = TypeText(shown);
  // For "RT" and two zero bytes, TypeText gives 10 characters; cutting 4 * 2 leaves "RT".
  text.resize(text.size() - 4 * (4 - length));  // each zero byte after them is a "\x00"
  return text;
}

std::string TypeText(uint32_t type) {
  uint8_t bytes[4];
  std::memcpy(bytes, &type, 4);
  std::string text;
  for (uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7f && b != '\\' && b != '\'') {
      text += char(b);
    } else {
      static const char kHex[] = "0123456789abcdef";
      text += "\\x";
      text += kHex[b >> 4];
      text += kHex[b & 15];
    }
  }
  return text;
}

size_t ChunkWalker::levelEnd() const {
  if (parents_.empty()) return size_;
  const ChunkView& parent = parents_.back();
  return parent.offset + size_t(parent.totalSize);
}

// Needs offset <= end, or the subtraction below would wrap; both next and enterChildren ensure it.
bool ChunkWalker::load(size_t offset, size_t end) {
  valid_ = false;
  auto fail = [&](const std::string& what) {
    error_ = what;
    return false;
  };
  const std::string where = parents_.empty()
                                ? std::string("the data (") + std::to_string(size_) + " bytes)"
                                : "its parent chunk '" + TypeText(parents_.back().type) +
                                      "' at byte " + std::to_string(parents_.back().offset);
  if (end - offset < kChunkHeaderSize)
    return fail("chunk header at byte " + std::to_string(offset) + ": only " +
                std::to_string(end - offset) + " bytes left in " + where + ", a header needs 20");
  const uint8_t* p = data_ + offset;
  ChunkView view{};
  std::memcpy(&view.type, p + 4, 4);
  view.dataSize = ReadInt(p + 12);
  view.totalSize = ReadInt(p + 16);
  view.offset = offset;
  view.payload = p + kChunkHeaderSize;
  const std::string name = "chunk '" + TypeText(view.type) + "' at byte " + std::to_string(offset);
  if (view.dataSize < 0)
    return fail(name + ": negative data size " + std::to_string(view.dataSize));
  // Summed in 64 bits, as 20 plus a large data size would overflow an int32. Passing this also
  // means a total size of at least 20, so next always moves forward.
  if (int64_t(view.totalSize) < 20 + int64_t(view.dataSize))
    return fail(name + ": total size " + std::to_string(view.totalSize) +
                " is smaller than the header and its data size " + std::to_string(view.dataSize));
  if (uint64_t(view.totalSize) > end - offset)
    return fail(name + ": total size " + std::to_string(view.totalSize) + " runs past the end of " +
                where + " (" + std::to_string(end - offset) + " bytes left)");
  current_ = view;
  valid_ = true;
  return true;
}

const ChunkView* ChunkWalker::begin(const uint8_t* data, size_t size) {
  data_ = data;
  size_ = data ? size : 0;
  parents_.clear();
  error_.clear();
  valid_ = false;
  if (size_ == 0) return nullptr;
  return load(0, size_) ? &current_ : nullptr;
}

const ChunkView* ChunkWalker::next() {
  if (!valid_ || failed()) return nullptr;
  const size_t end = levelEnd();
  const size_t offset = current_.offset + size_t(current_.totalSize);
  // The level is used up: next keeps returning null until leaveChildren makes the parent current
  // again.
  if (offset >= end) {
    valid_ = false;
    return nullptr;
  }
  return load(offset, end) ? &current_ : nullptr;
}

const ChunkView* ChunkWalker::enterChildren() {
  if (!valid_ || failed() || !current_.hasChildren()) return nullptr;
  // Pushed before load, so that levelEnd and the error text refer to this parent. It stays pushed
  // even if the first child is damaged.
  parents_.push_back(current_);
  // A parent at byte 0 with data size 12 and total size 72 has its children in bytes 32 to 71.
  const size_t offset = current_.offset + kChunkHeaderSize + size_t(current_.dataSize);
  return load(offset, levelEnd()) ? &current_ : nullptr;
}

void ChunkWalker::leaveChildren() {
  if (parents_.empty()) return;
  current_ = parents_.back();
  parents_.pop_back();
  // Leaving a level does not revive a failed walk.
  valid_ = !failed();
}

}  // namespace scenefile
