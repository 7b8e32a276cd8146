// Spline records and their key lists: create, keys, add in time order, unlink, free, release,
// and the prepare and evaluate entry points.
//
// Every key is allocated with a small hidden header in front of it that points at the owner
// cell it shares with its spline. That lets add_key refuse a key of another spline, and lets
// free_key drop the spline's append shortcut when the key it points at goes away.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "internal.h"
#include "spline_index.h"

namespace {

struct KeyHeader {
  vio::SplineOwner* owner;
};
static_assert(sizeof(KeyHeader) % alignof(VioSplineKey) == 0);

KeyHeader* HeaderOf(VioSplineKey* key) { return reinterpret_cast<KeyHeader*>(key) - 1; }

void ReleaseHolder(vio::SplineOwner* owner) {
  if (--owner->holders == 0) delete owner;
}

// The append shortcut is usable when it is still the last key of this list.
bool TailIsValid(const VioSpline* spline, const VioSplineKey* tail) {
  return tail && !tail->next && tail->link && *tail->link == tail && spline->first;
}

}  // namespace

extern "C" VioSpline* vio_spline_create(int kind, int dimension) {
  if (kind != VIO_SPLINE_CURVE && kind != VIO_SPLINE_ROTATION)
    return vio::Fail<VioSpline*>(nullptr, "spline: unknown kind %d (1 rotation, 2 curve)", kind);
  if (dimension < 1 || dimension > VIO_SPLINE_MAX_DIMENSION)
    return vio::Fail<VioSpline*>(nullptr, "spline: %d values per key is out of range (1 to %d)",
                                 dimension, VIO_SPLINE_MAX_DIMENSION);
  if (kind == VIO_SPLINE_ROTATION && dimension != 4)
    return vio::Fail<VioSpline*>(nullptr, "spline: a rotation spline has 4 values per key, not %d",
                                 dimension);
  auto* spline = new (std::nothrow) VioSpline{};
  auto* index = new (std::nothrow) VioSplineIndex{};
  auto* owner = new (std::nothrow) vio::SplineOwner{spline, 1};
  if (!spline || !index || !owner) {
    delete spline;
    delete index;
    delete owner;
    return vio::Fail<VioSpline*>(nullptr, "spline: out of memory");
  }
  spline->dimension = dimension;
  spline->type = VIO_SPLINE_HERMITE;
  spline->kind = kind;
  spline->rotationForm = VIO_ROTATION_QUATERNION;
  spline->index = index;
  index->owner = owner;
  try {
    vio::ClearSplineIndex(spline);
  } catch (const std::bad_alloc&) {
    delete owner;
    delete index;
    delete spline;
    return vio::Fail<VioSpline*>(nullptr, "spline: out of memory");
  }
  index->prepared = false;  // the first evaluate prepares
  return spline;
}

extern "C" VioSplineKey* vio_spline_new_key(VioSpline* spline) {
  if (!spline) return vio::Fail<VioSplineKey*>(nullptr, "spline: no spline for a new key");
  const size_t bytes = sizeof(KeyHeader) + sizeof(VioSplineKey) +
                       sizeof(float) * static_cast<size_t>(spline->dimension);
  void* block = std::calloc(1, bytes);
  if (!block) return vio::Fail<VioSplineKey*>(nullptr, "spline: out of memory for a key");
  auto* header = static_cast<KeyHeader*>(block);
  header->owner = spline->index->owner;
  ++header->owner->holders;
  return reinterpret_cast<VioSplineKey*>(header + 1);
}

extern "C" int vio_spline_add_key(VioSpline* spline, VioSplineKey* key) {
  if (!spline || !key) return vio::Fail(0, "spline: add_key needs a spline and a key");
  if (HeaderOf(key)->owner->spline != spline)
    return vio::Fail(0, "spline: the key was made for another spline");
  if (!std::isfinite(key->time))
    return vio::Fail(0, "spline: key time %g is not a finite number", key->time);
  VioSplineIndex* index = spline->index;
  VioSplineKey** place = &spline->first;
  VioSplineKey* tail = index->tail;
  if (TailIsValid(spline, tail) && tail->time <= key->time) {
    place = &tail->next;
  } else {
    // At most one step per live key, so a list made circular by hand cannot hang us.
    size_t steps = index->owner->holders;
    while (*place && (*place)->time <= key->time && steps-- > 0) place = &(*place)->next;
  }
  key->next = *place;
  key->link = place;
  if (key->next) key->next->link = &key->next;
  *place = key;
  if (!key->next) index->tail = key;
  return 1;
}

extern "C" void vio_spline_unlink_key(VioSplineKey* key) {
  if (!key || !key->link) return;
  VioSpline* spline = HeaderOf(key)->owner->spline;
  if (spline && spline->index->tail == key) spline->index->tail = nullptr;
  *key->link = key->next;
  if (key->next) key->next->link = key->link;
  key->next = nullptr;
  key->link = nullptr;
}

extern "C" void vio_spline_free_key(VioSplineKey* key) {
  if (!key) return;
  KeyHeader* header = HeaderOf(key);
  if (VioSpline* spline = header->owner->spline) {
    // The shortcut must not point at this key, nor read through this key's next field.
    VioSplineKey* tail = spline->index->tail;
    if (tail == key || (tail && tail->link == &key->next)) spline->index->tail = nullptr;
  }
  ReleaseHolder(header->owner);
  std::free(header);
}

extern "C" int vio_spline_prepare(VioSpline* spline) {
  if (!spline) return vio::Fail(0, "spline: prepare needs a spline");
  try {
    vio::BuildSplineIndex(spline);
    return 1;
  } catch (const std::bad_alloc&) {
    try {
      vio::ClearSplineIndex(spline);
    } catch (const std::bad_alloc&) {
    }
    return vio::Fail(0, "spline: out of memory while preparing the curve");
  }
}

extern "C" void vio_spline_release(VioSpline* spline) {
  if (!spline) return;
  vio::SplineOwner* owner = spline->index->owner;
  size_t steps = owner->holders;
  for (VioSplineKey* key = spline->first; key && steps-- > 0;) {
    VioSplineKey* next = key->next;
    KeyHeader* header = HeaderOf(key);
    --owner->holders;
    std::free(header);
    key = next;
  }
  owner->spline = nullptr;
  ReleaseHolder(owner);
  delete spline->index;
  delete spline;
}
