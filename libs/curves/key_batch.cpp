/*
 * Collects keys as one flat run of floats and turns them into linked spline keys in a single pass.
 * push only appends numbers; addAll sorts an index of times, then allocates, fills and links key
 * after key, so the spline gains nothing until addAll runs. Both rely on the dimension taken when
 * the batch was made.
 */
#include "key_batch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "message_place.h"

namespace curves {

void KeyBatch::push(float time, const float* values, float tension, float bias, float continuity) {
  numbers_.push_back(time);
  numbers_.insert(numbers_.end(), values, values + dimension_);
  numbers_.push_back(tension);
  numbers_.push_back(bias);
  numbers_.push_back(continuity);
}

size_t KeyBatch::addAll(const char* what) {
  // With dimension 2 a key takes 6 floats, so key 3, counted from 0, starts at index 18.
  const size_t stride = size_t(dimension_) + 4;
  const size_t count = stride ? numbers_.size() / stride : 0;
  // (time, text position) pairs sort in contiguous memory; the position keeps equal times in
  // text order.
  std::vector<std::pair<float, uint32_t>> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = {numbers_[i * stride], uint32_t(i)};
  if (!std::is_sorted(order.begin(), order.end())) std::sort(order.begin(), order.end());
  size_t added = 0;
  for (const auto& [time, i] : order) {
    const float* n = &numbers_[i * stride];
    VioSplineKey* k = vio_spline_new_key(spline_);
    if (!k) {
      std::fprintf(stderr, "%s%s: the key at time %g left out: %s\n", MessagePlace(), what,
                   double(time), vio_error());
      continue;
    }
    k->time = time;
    std::memcpy(k->values, n + 1, sizeof(float) * size_t(dimension_));
    k->tension = n[dimension_ + 1];
    k->bias = n[dimension_ + 2];
    k->continuity = n[dimension_ + 3];
    if (!vio_spline_add_key(spline_, k)) {
      std::fprintf(stderr, "%s%s: the key at time %g left out: %s\n", MessagePlace(), what,
                   double(time), vio_error());
      // The spline did not take this key, so it is still ours to free.
      vio_spline_free_key(k);
      continue;
    }
    ++added;
  }
  numbers_.clear();
  numbers_.shrink_to_fit();
  return added;
}

}  // namespace curves
