// The main plug-in's type factory. Names are tested in this order, each
// exactly or without regard to case as listed; the first whole-text match
// constructs the effect. "mp3player" and "wavplayer" make the same class.
// An entry whose constructor is null names a type whose effect is not built
// into this library yet: creating it yields null.
#include "animation/expression_effects.h"
#include "contexts/resourcetest.h"
#include "framework/effectbase.h"

namespace {

using fx::construct;
constexpr fx::NameMatch kExact = fx::NameMatch::kExact;
constexpr fx::NameMatch kAnyCase = fx::NameMatch::kAnyCase;

const fx::FactoryEntry kEntries[] = {
    {"openglrender", kExact, nullptr},
    {"opengltexture", kExact, nullptr},
    {"expression", kAnyCase, construct<mainfx::Expression>},
    {"vectorexpression", kAnyCase, construct<mainfx::VectorExpression>},
    {"rgbaexpression", kAnyCase, construct<mainfx::RgbaExpression>},
    {"image", kAnyCase, nullptr},
    {"oval", kAnyCase, nullptr},
    {"rectangle", kAnyCase, nullptr},
    {"line", kAnyCase, nullptr},
    {"lineshape", kAnyCase, nullptr},
    {"vectorspline", kAnyCase, nullptr},
    {"vectorsplinehistory", kAnyCase, nullptr},
    {"spline", kAnyCase, nullptr},
    {"rgbaspline", kAnyCase, nullptr},
    {"text", kAnyCase, nullptr},
    {"sprites", kAnyCase, nullptr},
    {"particles", kAnyCase, nullptr},
    {"mp3player", kAnyCase, nullptr},
    {"wavplayer", kAnyCase, nullptr},
    {"flash", kAnyCase, nullptr},
    {"trifacerender", kAnyCase, nullptr},
    {"tritunnel", kAnyCase, nullptr},
    {"lightball", kAnyCase, nullptr},
    {"trvextrude", kAnyCase, nullptr},
    {"repeatimage", kAnyCase, nullptr},
    {"polardistort", kAnyCase, nullptr},
    {"geompulse", kAnyCase, nullptr},
    {"interactive", kAnyCase, nullptr},
    {"geomdraw", kAnyCase, nullptr},
    {"geomload", kAnyCase, nullptr},
    {"sphere", kAnyCase, nullptr},
    {"splineshape", kExact, nullptr},
    {"rgbasplineshape", kExact, nullptr},
    {"vectorsplineshape", kExact, nullptr},
    {"quaternionspline", kExact, nullptr},
    {"quaternionexpression", kExact, construct<mainfx::QuaternionExpression>},
    {"drawgrid", kExact, nullptr},
    {"gridtwirl", kExact, nullptr},
    {"gridclassic", kExact, nullptr},
    {"gridcustom", kExact, nullptr},
    {"gridraycast", kExact, nullptr},
    {"gridblend", kExact, nullptr},
    {"pixmaploader", kExact, nullptr},
    {"resourcetest", kExact, construct<mainfx::ResourceTest>},
    {"q3dscene", kExact, nullptr},
    {"q3deffects", kExact, nullptr},
    {"q3dfindobject", kExact, nullptr},
    {"flower", kExact, nullptr},
};

}  // namespace

fx::FactoryTable fxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
