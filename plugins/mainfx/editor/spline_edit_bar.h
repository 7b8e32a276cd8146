// spline_edit_bar.h - the row of fields and buttons over the top strip of the curve editor:
// Delete, YA (fit the value range), TA (fit the time range), the knot time and value of the
// selected key, the time and value ranges ("Scale"), the loop start and end ("Loop") with their
// up-down arrows, the loop mode and interpolation type lists, and the DragAll check box. Controls
// sit where the editor's dialog template put them (dialog units scaled to pixels).
//
// The bar keeps the exchanged values (knot time, knot value, time range, value range, loop start,
// loop end, the two list texts and the drag-all flag). showValues() writes them into the controls;
// a change the user makes is reported to the owner through the handlers below, identified by the
// control's number. A field whose text is not a number is marked (its tooltip says "Please enter a
// number.") and its value stays as it was.
#ifndef PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_BAR_H
#define PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_BAR_H

#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mainfx::editor {

// Control numbers, as in the editor's dialog template.
enum BarControl : int {
  kDeleteButton = 1003,
  kKnotTimeField = 1005,
  kKnotValueField = 1008,
  kKnotTimeArrows = 1010,
  kKnotValueArrows = 1011,
  kTimeRangeField = 1012,
  kValueRangeField = 1013,
  kTimeRangeArrows = 1014,
  kValueRangeArrows = 1015,
  kLoopStartField = 1016,
  kLoopEndField = 1017,
  kLoopStartArrows = 1020,
  kLoopEndArrows = 1021,
  kLoopModeList = 1022,
  kTypeList = 1023,
  kFitValuesButton = 1024,
  kFitTimeButton = 1025,
  kDragAllCheck = 1028,
};

class SplineEditBar {
 public:
  struct Values {
    float knotTime = 0, knotValue = 0, timeRange = 20, valueRange = 20, loopEnd = 0, loopStart = 0;
    std::string loopModeText = "None", typeText = "Hermite";
    bool dragAll = false;
  };

  struct Handlers {
    std::function<void(int control)> fieldChanged;       // an edit field holds a new number
    std::function<void(int control, int delta)> arrows;  // up-down: -1 up, +1 down
    std::function<void(int control)> listChosen;         // loop mode or type list
    std::function<void(int control)> clicked;            // buttons and the check box
  };

  explicit SplineEditBar(Handlers handlers);
  ~SplineEditBar();

  Gtk::Widget& widget() { return fixed_; }

  Values values;
  int selectedComponent = -1;

  // Writes the values into the controls without reporting changes.
  void showValues();
  // Reads every edit field into the values; a field that is not a number keeps its value and is
  // marked. Returns false when the field `control` itself was refused.
  bool readFields(int control);
  // The text of an edit field, list or button (for tests and the owner).
  std::string text(int control) const;
  // The control widget with that number (named "control-<number>"), or null.
  Gtk::Widget* control(int id) const;

 private:
  struct Field {
    Gtk::Entry* entry;
    float* value;
  };
  void nameControls();
  void place(Gtk::Widget& w, int x, int y, int width, int height);
  Gtk::Entry& field(int id, float* value, int x, int y, int width);
  void arrowsAt(int id, int x, int y, int width);
  Gtk::Button& button(int id, const char* text, int x, int y, int width);

  Handlers handlers_;
  Gtk::Fixed fixed_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  std::map<int, Gtk::Widget*> controls_;
  std::map<int, Field> fields_;
  Gtk::ComboBoxText* loopList_ = nullptr;
  Gtk::ComboBoxText* typeList_ = nullptr;
  Gtk::CheckButton* dragAllCheck_ = nullptr;
  Glib::RefPtr<Gtk::CssProvider> css_;
  bool showing_ = false;  // showValues is writing: no reports
};

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_SPLINE_EDIT_BAR_H
