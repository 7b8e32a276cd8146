// The studio's key actions: an input keyed at the play head, a key removed; see project.h.
#include <cstdio>

#include "studio_window.h"

namespace studio {

// Sets and removes keys at the play head and links the time line's key marks, the inspector and
// the curve editor to the document. Changes to keys made here run inside edit(), and the status
// line is set after it succeeds. The inspector's and time line's callbacks are installed by
// connectKeys; keyStateOf answers what the inspector shows for one input, and tellEditorBeats
// passes the beat grid to the open curve editor.
bool StudioWindow::keyInput(const std::string& element, const std::string& property,
                            const std::string& value, std::string& result, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  const double now = timeline_.time();
  if (!edit([&](std::string& e) { return project_.keyInput(i, property, value, now, result, e); },
            error))
    return false;
  setStatus("Keyed: " + result);
  return true;
}

bool StudioWindow::unkeyInput(const std::string& element, const std::string& property,
                              std::string& result, std::string& error) {
  const int i = resolve(element, error);
  if (i < 0) return false;
  // The time is read once before the edit, so the lambda works with the play head as it was when
  // the key was asked for.
  const double now = timeline_.time();
  if (!edit([&](std::string& e) { return project_.unkeyInput(i, property, now, result, e); },
            error))
    return false;
  setStatus("Unkeyed: " + result);
  return true;
}

}  // namespace studio

namespace studio {

void StudioWindow::connectKeys() {
  timelineView_.onKeys = [this](const std::vector<CurveEdit>& edits, const std::string& label,
                                std::string& error) {
    // A refused edit returns false with the reason in error, which leaves the message to the time
    // line.
    if (!edit([&](std::string& e) { return project_.setCurveKeys(edits, label, e); }, error))
      return false;
    setStatus(label);
    return true;
  };
  inspector_.keyState = [this](int element, const std::string& property) {
    return keyStateOf(element, property);
  };
  inspector_.keyValue = [this](int element, const std::string& property, const std::string& value,
                               std::string& error) {
    std::string result;
    // The inspector knows elements by index while keyInput takes text, so index 3 travels as "#3".
    // This also reaches elements that have no name.
    return keyInput("#" + std::to_string(element), property, value, result, error);
  };
}

Inspector::KeyState StudioWindow::keyStateOf(int element, const std::string& property) const {
  Inspector::KeyState k;
  const TypeInfo* type = project_.typeOf(element);
  const PropertyInfo* p = type ? type->input(property) : nullptr;
  // The answer is built in stages: keyable needs a known input whose type has a curve kind, keyed
  // needs a curve on it as well, and onKey needs a key at the play head. Each early end leaves the
  // later fields at their defaults.
  k.keyable = p && CurveKindForInput(p->type);
  const int curve = k.keyable ? project_.keyCurveOf(element, property) : -1;
  if (curve < 0) return k;
  k.keyed = true;
  const TextElement& c = project_.text().elements()[size_t(curve)];
  k.curve = c.name;
  const std::vector<CurveKey> keys =
      ReadCurveKeys(project_.valueText(curve, "data"), CurveKindOfType(c.type)->values);
  // Keys are stored in the curve's own time, so the play head is converted before the search. A
  // negative result means no key there, and the value then comes from the session, or is empty if
  // it has none.
  const int at = KeyAt(keys, project_.curveTimeAt(curve, timeline_.time()));
  k.onKey = at >= 0;
  k.value = at >= 0 ? ValueText(keys[size_t(at)].values)
                    : session_.inputText(element, property).value_or("");
  return k;
}

bool StudioWindow::keyRowsKey(GdkEventKey* event) {
  if (!timelineView_.hasSelectedKeys()) return false;
  // Masking drops Caps Lock, Num Lock and mouse button bits, which would otherwise make the exact
  // comparisons below fail.
  const guint mods = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK);
  const guint key = gdk_keyval_to_lower(event->keyval);
  std::string error;
  bool done = false;
  if (mods == 0 && (key == GDK_KEY_Delete || key == GDK_KEY_KP_Delete))
    done = timelineView_.deleteSelectedKeys(error);
  else if (mods == GDK_CONTROL_MASK && key == GDK_KEY_c)
    done = timelineView_.copySelectedKeys(error);
  else if (mods == GDK_CONTROL_MASK && key == GDK_KEY_v)
    done = timelineView_.pasteKeys(timeline_.time(), error);
  else
    return false;
  if (!done && !error.empty()) setStatus("Keys: " + error);
  if (done && key == GDK_KEY_c)
    setStatus("Copied " + std::to_string(timelineView_.keyRows().selection().size()) + " keys");
  // The key counts as used even when the action failed; otherwise Delete would go on to
  // on_key_press_event and delete the selected element.
  return true;
}

// The name under which a curve editor reads the beats from its host container (the main plug-in's
// editor: plugins/mainfx/editor/beat_snap.h, which says what the text holds).
constexpr char kEditorBeatsKey[] = "vintra-beat-grid";

void StudioWindow::tellEditorBeats() {
  if (!editor_ || editedElement_ < 0) return;
  // The beat grid in the curve's own time (its start, timescale and clock applied).
  const double offset = project_.curveTimeAt(editedElement_, grid_.offset);
  // The beat length is the difference of two converted times, so the curve's start cancels out. If
  // the grid offset maps to 0.25 and the next beat to 0.75, the text says 0.5 and then 0.25.
  const double length =
      project_.curveTimeAt(editedElement_, grid_.offset + grid_.beatSeconds()) - offset;
  char text[80];
  std::snprintf(text, sizeof text, "%.17g %.17g", length, offset);
  // The container owns the duplicated text: GLib calls g_free on it when the next call replaces it
  // or the widget goes away. 17 significant digits bring each double back exactly.
  g_object_set_data_full(G_OBJECT(editorHost_.gobj()), kEditorBeatsKey, g_strdup(text), g_free);
  editorHost_.queue_draw();
}

void StudioWindow::refreshKeyValues() { inspector_.refreshValues(project_); }

}  // namespace studio
