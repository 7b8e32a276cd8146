// palette_spline.h - the colour curve the zoom's palette is sampled from: keys
// of (time, red, green, blue) joined by cubic Hermite segments whose tangents
// come from the neighbouring keys (tension, continuity and bias all 0).
#ifndef LIBS_ZOOM_PALETTE_SPLINE_H
#define LIBS_ZOOM_PALETTE_SPLINE_H

#include <array>
#include <cstddef>
#include <vector>

namespace zoom {

class PaletteSpline {
 public:
  using Colour = std::array<float, 3>;

  // Inserts a key, keeping the keys in ascending time; a key whose time equals
  // an existing key's goes after it (later keys win ties in order only).
  void setKey(float time, const Colour& value);

  // The curve at `time`. Before the first key the first key's value, from the
  // last key on the last key's value. Keys with equal times make segments of
  // length 0: no time falls inside them and their tangent weights count as 0,
  // so every result stays finite. No keys: (0, 0, 0); one key: its value.
  Colour evaluate(float time) const;

  size_t keyCount() const { return keys_.size(); }

 private:
  struct Key {
    float time;
    Colour value;
  };
  std::vector<Key> keys_;
};

}  // namespace zoom
#endif  // LIBS_ZOOM_PALETTE_SPLINE_H
