// The main plug-in's type factory. Names are tested in this order, each
// exactly or without regard to case as listed; the first whole-text match
// constructs the effect. "mp3player" and "wavplayer" make the same class.
// An entry whose constructor is null names a type whose effect is not built
// into this library yet: creating it yields null.
#include "animation/expression_effects.h"
#include "animation/interactive.h"
#include "animation/spline_effects.h"
#include "animation/spline_shapes.h"
#include "contexts/resourcetest.h"
#include "contexts/openglrender.h"
#include "contexts/opengltexture.h"
#include "contexts/pixmaploader.h"
#include "contexts/streamplayer.h"
#include "drawing/flash.h"
#include "drawing/flower.h"
#include "drawing/geomdraw.h"
#include "drawing/geomload.h"
#include "drawing/geompulse.h"
#include "drawing/grid_blend.h"
#include "drawing/grid_draw.h"
#include "drawing/grid_generators.h"
#include "drawing/image.h"
#include "drawing/lightball.h"
#include "drawing/line.h"
#include "drawing/lineshape.h"
#include "drawing/oval.h"
#include "drawing/particles.h"
#include "drawing/polardistort.h"
#include "drawing/rectangle.h"
#include "drawing/repeatimage.h"
#include "drawing/sphere.h"
#include "drawing/sprites.h"
#include "drawing/text.h"
#include "drawing/trifacerender.h"
#include "drawing/tunnels.h"
#include "framework/effectbase.h"
#include "mainfx/scene/scene_context.h"

namespace {

using fx::construct;
// Rows marked with this match letter for letter: "flower" finds its row, while "Flower" finds
// none, so a document must spell these names in lower case.
constexpr fx::NameMatch kExact = fx::NameMatch::kExact;
// Rows marked with this ignore letter case, so "Sphere" and "SPHERE" both reach the "sphere" row.
// Changing a row from this to kExact would stop documents that write its name with capitals from
// finding their effect.
constexpr fx::NameMatch kAnyCase = fx::NameMatch::kAnyCase;

// Each row pairs a name with its match rule and a function made from the construct template for
// one class. Because a name must match as a whole, "line" does not catch "lineshape" and "spline"
// does not catch "splineshape", although the shorter names come first. No two names here are equal
// even when case is ignored, so the present order decides nothing. It would start to matter if a
// kExact name were added that differs from a kAnyCase name only in case: placed after it, the new
// row would never be reached.
const fx::FactoryEntry kEntries[] = {
    {"openglrender", kExact, construct<mainfx::OpenGLRender>},
    {"opengltexture", kExact, construct<mainfx::OpenGLTexture>},
    {"expression", kAnyCase, construct<mainfx::Expression>},
    {"vectorexpression", kAnyCase, construct<mainfx::VectorExpression>},
    {"rgbaexpression", kAnyCase, construct<mainfx::RgbaExpression>},
    {"image", kAnyCase, construct<mainfx::Image>},
    {"oval", kAnyCase, construct<mainfx::Oval>},
    {"rectangle", kAnyCase, construct<mainfx::Rectangle>},
    {"line", kAnyCase, construct<mainfx::Line>},
    {"lineshape", kAnyCase, construct<mainfx::LineShape>},
    {"vectorspline", kAnyCase, construct<mainfx::VectorSpline>},
    {"vectorsplinehistory", kAnyCase, construct<mainfx::VectorSplineHistory>},
    {"spline", kAnyCase, construct<mainfx::Spline>},
    {"rgbaspline", kAnyCase, construct<mainfx::RgbaSpline>},
    {"text", kAnyCase, construct<mainfx::Text>},
    {"sprites", kAnyCase, construct<mainfx::Sprites>},
    {"particles", kAnyCase, construct<mainfx::Particles>},
    {"mp3player", kAnyCase, construct<mainfx::StreamPlayer>},
    {"wavplayer", kAnyCase, construct<mainfx::StreamPlayer>},
    {"flash", kAnyCase, construct<mainfx::Flash>},
    {"trifacerender", kAnyCase, construct<mainfx::TriFaceRender>},
    {"tritunnel", kAnyCase, construct<mainfx::TriTunnel>},
    {"lightball", kAnyCase, construct<mainfx::LightBall>},
    {"trvextrude", kAnyCase, construct<mainfx::TrvExtrude>},
    {"repeatimage", kAnyCase, construct<mainfx::RepeatImage>},
    {"polardistort", kAnyCase, construct<mainfx::PolarDistort>},
    {"geompulse", kAnyCase, construct<mainfx::GeomPulse>},
    {"interactive", kAnyCase, construct<mainfx::Interactive>},
    {"geomdraw", kAnyCase, construct<mainfx::GeomDraw>},
    {"geomload", kAnyCase, construct<mainfx::GeomLoad>},
    {"sphere", kAnyCase, construct<mainfx::Sphere>},
    {"splineshape", kExact, construct<mainfx::SplineShape>},
    {"rgbasplineshape", kExact, construct<mainfx::RgbaSplineShape>},
    {"vectorsplineshape", kExact, construct<mainfx::VectorSplineShape>},
    {"quaternionspline", kExact, construct<mainfx::QuaternionSpline>},
    {"quaternionexpression", kExact, construct<mainfx::QuaternionExpression>},
    {"drawgrid", kExact, construct<mainfx::DrawGrid>},
    {"gridtwirl", kExact, construct<mainfx::GridTwirl>},
    {"gridclassic", kExact, construct<mainfx::GridClassic>},
    {"gridcustom", kExact, construct<mainfx::GridCustom>},
    {"gridraycast", kExact, construct<mainfx::GridRaycast>},
    {"gridblend", kExact, construct<mainfx::GridBlend>},
    {"pixmaploader", kExact, construct<mainfx::PixmapLoader>},
    {"resourcetest", kExact, construct<mainfx::ResourceTest>},
    {"q3dscene", kExact, construct<mainfx::Q3DScene>},
    {"q3deffects", kExact, construct<mainfx::Q3DEffects>},
    {"q3dfindobject", kExact, construct<mainfx::Q3DFindObject>},
    {"flower", kExact, construct<mainfx::Flower>},
};

}  // namespace

// Hands out the table as a pointer to the first row and a row count. The count comes from the
// array's size, so a row added above is included without another edit; this works only while
// kEntries is a true array visible here, since a pointer would give the wrong quotient. The array
// has static storage, so its rows outlive this call. The function itself stands outside the
// unnamed namespace because code in other files has to link to it.
fx::FactoryTable fxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
