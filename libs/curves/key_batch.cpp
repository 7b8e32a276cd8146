#include "key_batch.h"

#include <algorithm>
#include <cstdio>

namespace curves {

KeyBatch::~KeyBatch() {
  for (VioSplineKey* k : keys_) vio_spline_free_key(k);
}

size_t KeyBatch::addAll(const char* what) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const VioSplineKey* a, const VioSplineKey* b) { return a->time < b->time; });
  size_t added = 0;
  for (VioSplineKey* k : keys_) {
    if (vio_spline_add_key(spline_, k)) {
      ++added;
    } else {
      std::fprintf(stderr, "%s: a key at time %g left out: %s\n", what, double(k->time), vio_error());
      vio_spline_free_key(k);
    }
  }
  keys_.clear();
  return added;
}

}  // namespace curves
