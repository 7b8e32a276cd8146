// spline_edit.h - the curve editor window: draws every value of a spline effect's curve over time
// on a labelled grid with the keys as coloured handles, and edits the curve with the mouse (select,
// drag, drag all, add a key by clicking on the curve) and the bar (delete, typed values, ranges,
// loop points, loop mode, interpolation type). Every edit goes straight into the running effect's
// curve, which is prepared again, so the effect shows it on its next frame.
//
// The host must not render the effect while the editor handles an event (both run on the host's
// GTK thread, so this holds as long as the host renders from its own main loop).
#ifndef PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_H
#define PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_H

#include <memory>

#include "cwnd_editor.h"
#include "host_attachment.h"
#include "spline_edit_bar.h"
#include "spline_edit_model.h"

namespace mainfx::editor {

class CSplineEdit : public CWndEditor {
 public:
  CSplineEdit();
  ~CSplineEdit() override;

  // Puts the window into `host` (filling it, its children set aside), sets the effect, runs the
  // initial update and shows it. Returns false, changing nothing, when host is not a container.
  bool open(GtkContainer* host, QSpline* effect);
  // Destroys the bar, stores the view settings into the effect and gives the host back as it was.
  void close();

  void drawContent(cairo_t* cr) override;
  void initialUpdate() override;

  SplineEditModel& model() { return model_; }
  SplineEditBar* bar() { return bar_.get(); }

 private:
  // Bar notifications.
  void fieldChanged(int control);
  void arrows(int control, int delta);
  void listChosen(int control);
  void clicked(int control);
  // Copies the bar's value of `control` to what it sets. Returns false when refused.
  bool copyToTarget(int control);
  // The model's view, loop and selected-key state into the bar's values, shown.
  void showModel();
  void edited();  // applyEdits and redraw

  bool buttonPress(GdkEventButton* event);
  bool buttonRelease(GdkEventButton* event);
  bool motion(GdkEventMotion* event);

  SplineEditModel model_;
  std::unique_ptr<SplineEditBar> bar_;
  HostAttachment attachment_;
  bool closed_ = false;
};

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_H
