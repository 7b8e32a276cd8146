// key_batch.h - keys read from a text, added to their spline in time order all at once.
//
// Adding a key that is not later than the spline's last key walks the key list, so a text whose
// keys come out of time order would cost time growing with the square of its keys. A batch holds
// the keys as they are read and adds them after one stable sort by time: keys of equal time keep
// their text order (and so make the same step as when added one by one), and every add appends.
#ifndef LIBS_CURVES_KEY_BATCH_H
#define LIBS_CURVES_KEY_BATCH_H

#include <cstddef>
#include <vector>

#include "libs/violib/violib.h"

namespace curves {

class KeyBatch {
 public:
  explicit KeyBatch(VioSpline* spline) : spline_(spline) {}
  // Frees the keys that were never added.
  ~KeyBatch();
  KeyBatch(const KeyBatch&) = delete;
  KeyBatch& operator=(const KeyBatch&) = delete;

  // Takes a filled key made by this batch's spline (vio_spline_new_key), not yet linked; its time
  // must be finite. The batch owns it until addAll.
  void push(VioSplineKey* key) { keys_.push_back(key); }

  // Adds the held keys to the spline in time order (stable); a key the spline refuses is freed
  // with a line on the standard error naming `what`. -> the number of keys added. The batch is
  // empty afterwards.
  size_t addAll(const char* what);

 private:
  VioSpline* spline_;
  std::vector<VioSplineKey*> keys_;
};

}  // namespace curves

#endif  // LIBS_CURVES_KEY_BATCH_H
