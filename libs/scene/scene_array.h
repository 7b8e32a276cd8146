// scene_array.h - the large arrays of a scene object: elements the object owns, or elements it
// borrows from the bytes the scene was loaded from.
//
// A loaded scene's vertices, indices, samples and pixels are most of its file. Copying them out
// of the file's bytes costs as much as reading the file; an array can instead point into the
// bytes (scenefile::LoadScene says when it does), and then costs nothing to load. Reading goes
// through the const accessors, which never copy. Changing the elements goes through writable()
// or the building operations (push_back, insert, resize ...), which first give the array its own
// copy when it borrows bytes it may not change; borrowed bytes that the scene owns are changed in
// place.
#ifndef LIBS_SCENE_SCENE_ARRAY_H
#define LIBS_SCENE_SCENE_ARRAY_H

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace scenefile {

// An allocator that leaves elements made without a value uninitialised, so that the large
// arrays the reader fills straight after sizing them are not zeroed first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() noexcept = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
  }
};

template <class T>
class SceneArray {
 public:
  using value_type = T;
  using Storage = std::vector<T, UninitialisedAllocator<T>>;

  SceneArray() = default;
  SceneArray(std::initializer_list<T> values) : owned_(values) {}
  SceneArray& operator=(std::initializer_list<T> values) {
    release();
    owned_.assign(values);
    return *this;
  }

  // Makes the array view n elements at `elements`, which must stay valid (and, unless
  // `changeable`, unchanged) while the array uses them; what it owned is released.
  // `changeable` says that the array may change them in place.
  void borrow(const T* elements, size_t n, bool changeable) {
    Storage().swap(owned_);
    borrowed_ = elements;
    borrowedSize_ = n;
    changeable_ = changeable;
  }
  // True while the elements are borrowed.
  bool borrowed() const { return borrowed_ != nullptr; }

  const T* data() const { return borrowed_ ? borrowed_ : owned_.data(); }
  size_t size() const { return borrowed_ ? borrowedSize_ : owned_.size(); }
  bool empty() const { return size() == 0; }
  const T& operator[](size_t i) const { return data()[i]; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }

  // The elements to change: borrowed ones that may not be changed are copied first.
  T* writable() {
    if (borrowed_ && changeable_) return const_cast<T*>(borrowed_);
    own();
    return owned_.data();
  }

  // Building (each makes the array own its elements first).
  void reserve(size_t n) { own(), owned_.reserve(n); }
  void resize(size_t n) { own(), owned_.resize(n); }
  void assign(size_t n, const T& value) { release(), owned_.assign(n, value); }
  void clear() { release(); }
  void push_back(const T& value) { own(), owned_.push_back(value); }
  template <class It>
  void insert(const T* at, It first, It last) {
    const size_t offset = size_t(at - data());
    own();
    owned_.insert(owned_.begin() + std::ptrdiff_t(offset), first, last);
  }
  void insert(const T* at, std::initializer_list<T> values) {
    insert(at, values.begin(), values.end());
  }

  friend bool operator==(const SceneArray& a, const SceneArray& b) {
    return Same(a, b.data(), b.size());
  }
  template <class A>
  friend bool operator==(const SceneArray& a, const std::vector<T, A>& b) {
    return Same(a, b.data(), b.size());
  }

 private:
  static bool Same(const SceneArray& a, const T* b, size_t n) {
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
      if (!(a.data()[i] == b[i])) return false;
    return true;
  }
  // Copies borrowed elements into owned storage.
  void own() {
    if (!borrowed_) return;
    Storage copy(borrowed_, borrowed_ + borrowedSize_);
    owned_.swap(copy);
    borrowed_ = nullptr;
    borrowedSize_ = 0;
  }
  void release() {
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    owned_.clear();
  }

  Storage owned_;
  const T* borrowed_ = nullptr;
  size_t borrowedSize_ = 0;
  bool changeable_ = false;
};

}  // namespace scenefile
#endif  // LIBS_SCENE_SCENE_ARRAY_H
