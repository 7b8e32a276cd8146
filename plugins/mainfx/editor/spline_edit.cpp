// The curve editor window; see spline_edit.h.
#include "spline_edit.h"

#include <cmath>

namespace mainfx::editor {

// Passes mouse and bar events to the curve model and shows the outcome. A mouse event goes to the
// model's press, motion or release, and showModel then copies the model's state into the bar. A
// bar event goes the other way, from the bar's values into the model, and edited applies value and
// list changes and redraws. open attaches to the host and sets the effect before initialUpdate
// loads it and builds the bar; close takes this down once, even though the destructor calls it
// again.
CSplineEdit::CSplineEdit() {
  Gtk::DrawingArea& a = area();
  a.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
               Gdk::BUTTON_MOTION_MASK);
  a.signal_button_press_event().connect(sigc::mem_fun(*this, &CSplineEdit::buttonPress), false);
  a.signal_button_release_event().connect(sigc::mem_fun(*this, &CSplineEdit::buttonRelease), false);
  a.signal_motion_notify_event().connect(sigc::mem_fun(*this, &CSplineEdit::motion), false);
}

CSplineEdit::~CSplineEdit() { close(); }

bool CSplineEdit::open(GtkContainer* host, QSpline* effect) {
  if (!attachment_.attach(host, GTK_WIDGET(widget().gobj()))) return false;
  setEffect(effect);
  initialUpdate();
  widget().show_all();
  invalidate();
  return true;
}

void CSplineEdit::close() {
  if (closed_) return;
  closed_ = true;
  // The bar's widgets go while the window is still in the host; the view settings are then stored
  // from the model, which does not need the bar.
  bar_.reset();
  if (effect_) model_.storeViewSettings();
  attachment_.detach();
}

void CSplineEdit::initialUpdate() {
  model_.load(effect_);
  makeScrollBars();
  // The handlers capture this, which holds because bar_ is owned by this window and is reset in
  // close.
  bar_ = std::make_unique<SplineEditBar>(SplineEditBar::Handlers{
      [this](int c) { fieldChanged(c); },
      [this](int c, int d) { arrows(c, d); },
      [this](int c) { listChosen(c); },
      [this](int c) { clicked(c); },
  });
  addBar(bar_->widget());
  showModel();
}

void CSplineEdit::showModel() {
  if (!bar_) return;
  SplineEditBar::Values& v = bar_->values;
  v.timeRange = model_.timeRange();
  v.valueRange = model_.valueRange();
  v.dragAll = model_.dragAll();
  v.loopStart = model_.loopStart();
  v.loopEnd = model_.loopEnd();
  v.loopModeText = SplineEditModel::loopModeText(model_.loopMode());
  v.typeText = SplineEditModel::typeText(model_.interpolation());
  // Without a bar key the knot fields keep the last values they had, since nothing here clears
  // them.
  if (const EditKey* k = model_.barKey()) {
    v.knotTime = k->time;
    v.knotValue = k->values[static_cast<size_t>(model_.selectedComponent())];
    bar_->selectedComponent = model_.selectedComponent();
  }
  bar_->showValues();
}

void CSplineEdit::drawContent(cairo_t* cr) {
  // The host's beats (beat_snap.h), read at every drawing: the host may change its tempo.
  if (GtkContainer* host = attachment_.host())
    model_.setBeats(
        ReadEditorBeats(static_cast<const char*>(g_object_get_data(G_OBJECT(host), kBeatGridKey))));
  if (effect_) model_.draw(cr, getPlotRect());
}

void CSplineEdit::edited() {
  model_.applyEdits();
  invalidate();
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------

bool CSplineEdit::buttonPress(GdkEventButton* event) {
  // GTK reports a double click as an extra event of another type; the type test keeps it from
  // counting as another press.
  if (event->button != 1 || event->type != GDK_BUTTON_PRESS || !effect_) return false;
  // floor, not a plain cast, which would round toward zero: x = -0.5 becomes pixel -1, where a
  // cast would give 0 and put the point inside the area.
  if (model_.press(static_cast<int>(std::floor(event->x)), static_cast<int>(std::floor(event->y)),
                   getPlotRect()))
    showModel();
  invalidate();
  return true;
}

bool CSplineEdit::motion(GdkEventMotion* event) {
  if (!effect_ || !model_.dragging()) return false;
  // The modifiers are read from each motion event, so Shift or Control can be pressed or let go in
  // the middle of a drag.
  const int flags = ((event->state & GDK_SHIFT_MASK) ? SplineEditModel::kFreeTime : 0) |
                    ((event->state & GDK_CONTROL_MASK) ? SplineEditModel::kSnapValue : 0);
  if (model_.motion(static_cast<int>(std::floor(event->x)), static_cast<int>(std::floor(event->y)),
                    getPlotRect(), flags)) {
    showModel();
    invalidate();
  }
  return true;
}

bool CSplineEdit::buttonRelease(GdkEventButton* event) {
  if (event->button != 1 || !effect_) return false;
  if (model_.release()) showModel();
  invalidate();
  return true;
}

// ---------------------------------------------------------------------------
// Bar notifications
// ---------------------------------------------------------------------------

bool CSplineEdit::copyToTarget(int control) {
  const SplineEditBar::Values& v = bar_->values;
  // A field and its arrows share a case because both work on the same bar value. The loop setters
  // report nothing, so those cases count as taken; an unknown id is refused.
  switch (control) {
    case kKnotTimeField:
    case kKnotTimeArrows: return model_.setKnotTime(v.knotTime);
    case kKnotValueField:
    case kKnotValueArrows: return model_.setKnotValue(v.knotValue);
    case kTimeRangeField:
    case kTimeRangeArrows: return model_.setTimeRange(v.timeRange);
    case kValueRangeField:
    case kValueRangeArrows: return model_.setValueRange(v.valueRange);
    case kLoopStartField:
    case kLoopStartArrows: model_.setLoopStart(v.loopStart); return true;
    case kLoopEndField:
    case kLoopEndArrows: model_.setLoopEnd(v.loopEnd); return true;
    default: return false;
  }
}

void CSplineEdit::fieldChanged(int control) {
  if (!copyToTarget(control)) return;
  // The bar is not shown again here, because that would rewrite the text under the user's cursor:
  // a half-typed "2." already reads as 2 and would turn into "2".
  edited();
}

void CSplineEdit::arrows(int control, int delta) {
  SplineEditBar::Values& v = bar_->values;
  const bool knot = control == kKnotTimeArrows || control == kKnotValueArrows;
  if (knot && !model_.barKey()) return;
  const float step = knot ? 0.5f : 1.0f;
  float* value = control == kKnotTimeArrows     ? &v.knotTime
                 : control == kKnotValueArrows  ? &v.knotValue
                 : control == kTimeRangeArrows  ? &v.timeRange
                 : control == kValueRangeArrows ? &v.valueRange
                 : control == kLoopStartArrows  ? &v.loopStart
                                                : &v.loopEnd;
  // The up arrow sends delta -1 and the down arrow 1, and the step is subtracted: a time range of
  // 10 goes up to 11 or down to 9, a knot time of 4 goes to 4.5 or 3.5. The old value is kept so
  // that a refused step can be undone in the bar.
  const float before = *value;
  *value -= static_cast<float>(delta) * step;
  if (!copyToTarget(control)) *value = before;  // a range stepped to 0 or below is not taken
  bar_->showValues();
  edited();
}

void CSplineEdit::listChosen(int control) {
  if (control == kLoopModeList)
    model_.setLoopModeText(bar_->values.loopModeText);
  else
    model_.setTypeText(bar_->values.typeText);
  bar_->showValues();
  edited();
}

void CSplineEdit::clicked(int control) {
  switch (control) {
    case kDeleteButton:
      model_.deleteKey();
      showModel();
      invalidate();
      break;
    case kFitValuesButton:
      model_.fitValueRange();
      showModel();
      bar_->widget().queue_draw();
      invalidate();
      break;
    case kFitTimeButton:
      model_.fitTimeRange();
      showModel();
      bar_->widget().queue_draw();
      invalidate();
      break;
    case kDragAllCheck:
      model_.toggleDragAll();
      // The model decides the state, and the check box is then set from it. showValues blocks the
      // toggled signal meanwhile, so this does not toggle a second time.
      bar_->values.dragAll = model_.dragAll();
      bar_->showValues();
      break;
    default: break;
  }
}

}  // namespace mainfx::editor
