// The curve-editor exports of the main plug-in: qedCreate opens the curve editor on a "spline",
// "vectorspline" or "rgbaspline" effect of this library inside a host's GtkContainer; qedDispose
// closes it and gives the container back as it was.
#include <gtkmm.h>
#include <strings.h>

#include <new>

#include "plugins/mainfx/splines/spline_effects/spline_effects.h"
#include "plugins/mainfx/editor/spline_edit.h"
#include "vintra/qfx.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool Editable(const char* type) {
  if (!type) return false;
  for (const char* name : {"vectorspline", "rgbaspline", "spline"}) {
    if (strcasecmp(type, name) == 0) return true;
  }
  return false;
}

}  // namespace

// Null for another type, a null effect or host, an effect not yet initialised (no curve), or a
// host that is not a GtkContainer. GTK must have been initialised by the host.
FX_EXPORT QedEditor* qedCreate(void* hostWindow, const char* type, QfxEffect* effect) {
  if (!Editable(type) || !effect || !hostWindow) return nullptr;
  auto* spline = static_cast<mainfx::QSpline*>(reinterpret_cast<fx::EffectBase*>(effect));
  if (!spline->curve) return nullptr;
  try {
    Gtk::Main::init_gtkmm_internals();  // a host written against GTK's C interface needs this
    auto* editor = new mainfx::editor::CSplineEdit();
    if (!editor->open(static_cast<GtkContainer*>(hostWindow), spline)) {
      delete editor;
      return nullptr;
    }
    return reinterpret_cast<QedEditor*>(editor);
  } catch (...) {
    return nullptr;
  }
}

// Stores the view (time and value range, drag-all) into the effect, gives the host container back
// and frees the editor. Null is ignored. Returns 1.
FX_EXPORT int32_t qedDispose(QedEditor* editor) {
  auto* e = reinterpret_cast<mainfx::editor::CSplineEdit*>(editor);
  try {
    delete e;
  } catch (...) {
  }
  return 1;
}

FX_EXPORT int32_t qedMessage(int32_t, int32_t, int32_t) { return 0; }
