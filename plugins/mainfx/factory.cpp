// The main plug-in's type factory. Names are tested in this order, each
// exactly or without regard to case as listed; the first whole-text match
// constructs the effect. "mp3player" and "wavplayer" make the same class.
// An entry whose constructor is null names a type whose effect is not built
// into this library yet: creating it yields null.
#include "plugins/mainfx/animation/expression_effects.h"
#include "plugins/mainfx/animation/interactive.h"
#include "plugins/mainfx/animation/spline_effects.h"
#include "plugins/mainfx/animation/spline_shapes.h"
#include "plugins/mainfx/contexts/openglrender.h"
#include "plugins/mainfx/contexts/opengltexture.h"
#include "plugins/mainfx/contexts/pixmaploader.h"
#include "plugins/mainfx/contexts/resourcetest.h"
#include "plugins/mainfx/contexts/streamplayer.h"
#include "plugins/mainfx/drawing/flash.h"
#include "plugins/mainfx/drawing/flower.h"
#include "plugins/mainfx/drawing/geomdraw.h"
#include "plugins/mainfx/drawing/geomload.h"
#include "plugins/mainfx/drawing/geompulse.h"
#include "plugins/mainfx/drawing/grid_blend.h"
#include "plugins/mainfx/drawing/grid_draw.h"
#include "plugins/mainfx/drawing/grid_generators.h"
#include "plugins/mainfx/drawing/image.h"
#include "plugins/mainfx/drawing/lightball.h"
#include "plugins/mainfx/drawing/line.h"
#include "plugins/mainfx/drawing/lineshape.h"
#include "plugins/mainfx/drawing/oval.h"
#include "plugins/mainfx/drawing/particles.h"
#include "plugins/mainfx/drawing/polardistort.h"
#include "plugins/mainfx/drawing/rectangle.h"
#include "plugins/mainfx/drawing/repeatimage.h"
#include "plugins/mainfx/drawing/sphere.h"
#include "plugins/mainfx/drawing/sprites.h"
#include "plugins/mainfx/drawing/text.h"
#include "plugins/mainfx/drawing/trifacerender.h"
#include "plugins/mainfx/drawing/tunnels.h"
#include "plugins/mainfx/scene/scene_context.h"
#include "vintra/effectbase.h"

namespace {

using fx::Construct;
// Letter-for-letter comparison: "openglrender" creates its effect, while "OpenGLRender" matches no
// row and yields null. The name tests rely on this for both contexts and for
// "quaternionexpression", so moving one of those rows to the other rule makes names succeed that
// are expected to fail.
constexpr fx::NameMatch kExact = fx::NameMatch::kExact;
// Ignores letter case but still compares the whole text: "RECTangle" creates the rectangle effect,
// whereas "image " with its trailing space and the shortened "sprite" create nothing. Narrowing
// such a row to the exact rule would turn away spellings like "IMAGE" that the tests expect to
// work.
constexpr fx::NameMatch kAnyCase = fx::NameMatch::kAnyCase;

// No two rows share a name, even with case ignored, so the order decides nothing today; it would
// matter once a name were repeated, because the later row could never be reached by a spelling the
// earlier one accepts. Whole-text matching also keeps "line" from catching "lineshape", and
// "spline" from catching "splineshape". The rows "spline", "vectorspline" and "rgbaspline" are
// tied to qedCreate, which compares the type text with the same three names, also without regard
// to case, before casting the effect to QSpline; rename a row or change its class only together
// with that check.
const fx::FactoryEntry kEntries[] = {
    {"openglrender", kExact, Construct<mainfx::OpenGLRender>},
    {"opengltexture", kExact, Construct<mainfx::OpenGLTexture>},
    {"expression", kAnyCase, Construct<mainfx::Expression>},
    {"vectorexpression", kAnyCase, Construct<mainfx::VectorExpression>},
    {"rgbaexpression", kAnyCase, Construct<mainfx::RgbaExpression>},
    {"image", kAnyCase, Construct<mainfx::Image>},
    {"oval", kAnyCase, Construct<mainfx::Oval>},
    {"rectangle", kAnyCase, Construct<mainfx::Rectangle>},
    {"line", kAnyCase, Construct<mainfx::Line>},
    {"lineshape", kAnyCase, Construct<mainfx::LineShape>},
    {"vectorspline", kAnyCase, Construct<mainfx::VectorSpline>},
    {"vectorsplinehistory", kAnyCase, Construct<mainfx::VectorSplineHistory>},
    {"spline", kAnyCase, Construct<mainfx::Spline>},
    {"rgbaspline", kAnyCase, Construct<mainfx::RgbaSpline>},
    {"text", kAnyCase, Construct<mainfx::Text>},
    {"sprites", kAnyCase, Construct<mainfx::Sprites>},
    {"particles", kAnyCase, Construct<mainfx::Particles>},
    {"mp3player", kAnyCase, Construct<mainfx::StreamPlayer>},
    {"wavplayer", kAnyCase, Construct<mainfx::StreamPlayer>},
    {"flash", kAnyCase, Construct<mainfx::Flash>},
    {"trifacerender", kAnyCase, Construct<mainfx::TriFaceRender>},
    {"tritunnel", kAnyCase, Construct<mainfx::TriTunnel>},
    {"lightball", kAnyCase, Construct<mainfx::LightBall>},
    {"trvextrude", kAnyCase, Construct<mainfx::TrvExtrude>},
    {"repeatimage", kAnyCase, Construct<mainfx::RepeatImage>},
    {"polardistort", kAnyCase, Construct<mainfx::PolarDistort>},
    {"geompulse", kAnyCase, Construct<mainfx::GeomPulse>},
    {"interactive", kAnyCase, Construct<mainfx::Interactive>},
    {"geomdraw", kAnyCase, Construct<mainfx::GeomDraw>},
    {"geomload", kAnyCase, Construct<mainfx::GeomLoad>},
    {"sphere", kAnyCase, Construct<mainfx::Sphere>},
    {"splineshape", kExact, Construct<mainfx::SplineShape>},
    {"rgbasplineshape", kExact, Construct<mainfx::RgbaSplineShape>},
    {"vectorsplineshape", kExact, Construct<mainfx::VectorSplineShape>},
    {"quaternionspline", kExact, Construct<mainfx::QuaternionSpline>},
    {"quaternionexpression", kExact, Construct<mainfx::QuaternionExpression>},
    {"drawgrid", kExact, Construct<mainfx::DrawGrid>},
    {"gridtwirl", kExact, Construct<mainfx::GridTwirl>},
    {"gridclassic", kExact, Construct<mainfx::GridClassic>},
    {"gridcustom", kExact, Construct<mainfx::GridCustom>},
    {"gridraycast", kExact, Construct<mainfx::GridRaycast>},
    {"gridblend", kExact, Construct<mainfx::GridBlend>},
    {"pixmaploader", kExact, Construct<mainfx::PixmapLoader>},
    {"resourcetest", kExact, Construct<mainfx::ResourceTest>},
    {"q3dscene", kExact, Construct<mainfx::Q3DScene>},
    {"q3deffects", kExact, Construct<mainfx::Q3DEffects>},
    {"q3dfindobject", kExact, Construct<mainfx::Q3DFindObject>},
    {"flower", kExact, Construct<mainfx::Flower>},
};

}  // namespace

// Hands out the table by address together with its row count. The array has static storage, so the
// pointer stays valid for as long as the library is loaded. The count is the array's size divided
// by one row's size, so a new row is included without another edit; this works only while kEntries
// is a real array, since a pointer would give a wrong count.
fx::FactoryTable FxPluginFactory() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
