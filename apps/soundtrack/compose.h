// compose.h - the score of the bundled demo's soundtrack.
#ifndef APPS_SOUNDTRACK_COMPOSE_H
#define APPS_SOUNDTRACK_COMPOSE_H

#include "synth.h"

namespace soundtrack {

// The piece: 180 seconds at 120 beats a minute (a beat 0.5 s, a bar 2 s), A minor, in sections
// that follow the demo's parts: an opening that builds (0-30 s), a first groove (30-50), a second
// progression with busier drums (50-70), a half-time section (70-95), a breakdown and build
// (95-115), the full drop (115-150), a bridge (150-170) and an outro (170-180). Every section
// starts with a cymbal or a change the ear can find, and ends with a fill or a riser.
constexpr double kSeconds = 180.0;
void Compose(Mix& mix);

}  // namespace soundtrack
#endif
