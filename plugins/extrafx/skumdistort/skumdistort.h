// "skumdistort": turns a geometry list into a sphere in place. Every vertex
// moves onto the unit sphere about the origin and its normal points outward;
// the same list is passed on as the output, so the producer and every other
// reader see the sphere too. Applying it again changes nothing further.
#ifndef PLUGINS_EXTRAFX_SKUMDISTORT_SKUMDISTORT_H
#define PLUGINS_EXTRAFX_SKUMDISTORT_SKUMDISTORT_H

#include "vintra/effectbase.h"

namespace extrafx {

// Moves the first count x 3 vertices of `list` onto the unit sphere (lists
// are treated as triangles, as every distorter does) and sets their normals,
// when the list has a normals array, to the new positions. A vertex at the
// origin, or one whose length is not a finite number above 0, has no
// direction: it and its normal stay as they are. A null list is ignored.
void ReshapeToSphere(FxGeomList* list);

class Skumdistort : public fx::EffectBase {
 public:
  // Both publish the input list as the output; render also reshapes it.
  // Both return 1, also for a null list (which is passed on as null).
  int32_t init(FxHostServices* host) override;
  int32_t render(float time, int32_t unused) override;
};

}  // namespace extrafx
#endif  // PLUGINS_EXTRAFX_SKUMDISTORT_SKUMDISTORT_H
