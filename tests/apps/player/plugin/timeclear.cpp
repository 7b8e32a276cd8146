// The player tests' plug-in: one effect, "timeclear", that clears the whole frame to a colour
// spelling the time it was rendered with, so a captured PNG tells which time its frame showed.
#include <GL/gl.h>

#include <cmath>

#include "vintra/effectbase.h"

namespace {

// Milliseconds plus 1000000 (so that times down to -1000 s stay positive), as 24 bits in red,
// green and blue, low byte in red.
class TimeClear : public fx::EffectBase {
 public:
  int32_t render(float time, int32_t) override {
    const long code = std::lround(static_cast<double>(time) * 1000.0) + 1000000;
    glClearColor(static_cast<float>(code & 255) / 255.0f,
                 static_cast<float>((code >> 8) & 255) / 255.0f,
                 static_cast<float>((code >> 16) & 255) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 1;
  }
};

const fx::FactoryEntry kEntries[] = {
    {"timeclear", fx::NameMatch::kExact, fx::Construct<TimeClear>}};

}  // namespace

fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
