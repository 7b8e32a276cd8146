// inspector.h - the selected element's inputs, in declaration order, each with a widget for its
// type:
//
//   float, int             a field for typed values; drag the name sideways to change it
//                          (Shift: finer, Ctrl: coarser)
//   enum                   a list of its values
//   rgba                   a colour button and four fields
//   vector, rotations      three or four fields, each draggable by its letter
//   text                   a field; formulas, scripts and key texts in several lines
//                          (Ctrl+Enter or leaving the field applies)
//   image, resource        the file name and a chooser
//   geometry, grids, ...   only links
//
// An input set in the document shows its name in bold; one linked to another element's output
// shows the link as a button that selects that element. Each row's menu resets the input to its
// default, links it to an output, or copies or pastes its value as text on the clipboard. A value
// the engine refuses, or a formula that does not parse, shows its message in red under the field;
// the running document keeps the last good value. Every accepted change reaches the running
// document at once.
#ifndef APPS_STUDIO_INSPECTOR_H
#define APPS_STUDIO_INSPECTOR_H

#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "project.h"

namespace studio {

class Inspector : public Gtk::ScrolledWindow {
 public:
  Inspector();
  ~Inspector() override;

  // What the inspector asks of the window. Each returns false with the reason.
  std::function<bool(int element, const std::string& property, const std::string& value,
                     std::string& error)>
      setValue;
  // Shows a value in the running document only (while a number is dragged); no record.
  std::function<void(int element, const std::string& property, const std::string& value)>
      previewValue;
  std::function<bool(int element, const std::string& property, const std::string& source,
                     std::string& error)>
      setLink;
  std::function<bool(int element, const std::string& property, std::string& error)> resetInput;
  std::function<void(const std::string& name)> jumpTo;
  // The input's value as the document gives it (the row menu's Copy value).
  std::function<std::string(int element, const std::string& property)> valueOf;
  // A link whose source comes after the element reads the previous frame's value: its row says
  // so and offers to move the source right before the element.
  std::function<bool(int element, std::string& error)> moveSourceBefore;
  // Keys: how an input stands (keyable: float, vector, rgba; keyed: linked to its curve; onKey: a
  // key at the play head; value: its value at the play head), and keying a value at the play
  // head. A keyed input shows its value at the play head; typing keys it (changing the key when
  // the play head is on one). Each keyable row has a key button (◆ on a key, ◇ off one).
  struct KeyState {
    bool keyable = false, keyed = false, onKey = false;
    std::string curve;  // the curve element's name
    std::string value;
  };
  std::function<KeyState(int element, const std::string& property)> keyState;
  std::function<bool(int element, const std::string& property, const std::string& value,
                     std::string& error)>
      keyValue;
  // For tests: the key button of an input (null for none).
  Gtk::Button* keyButton(const std::string& property);
  // Shows the values at the play head again (keyed inputs change with it).
  void refreshValues(const Project& project);
  std::string
      dataDirectory;  // where the file chooser starts; chosen files are named relative to it

  // Shows `element` of the project (-1: nothing). Rebuilds the rows when the element, its type
  // or the way its inputs are given changed; otherwise only updates the values shown (the field
  // being typed in keeps its text).
  void show(const Project& project, int element);
  int element() const { return element_; }

  // For tests: the row of an input, its field (the first, for several) and its message.
  Gtk::Widget* field(const std::string& property, int component = 0);
  std::string message(const std::string& property) const;

 private:
  struct Row;
  void clearRows();
  void build(const Project& project);
  void fill(const Project& project);
  void commit(Row& row, const std::string& value);
  Gtk::Widget* makeEditor(Row& row);
  // Dragging `handle` sideways changes component `component` of the row (-1: every one).
  void attachDrag(Gtk::EventBox& handle, Row& row, int component);
  std::string dragValue(const Row& row, int component, double pointerX, unsigned state) const;

  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label title_, typeSummary_;
  Gtk::Grid grid_;
  std::vector<std::unique_ptr<Row>> rows_;
  int element_ = -1;
  std::string signature_;  // what the rows were built for
};

}  // namespace studio

#endif  // APPS_STUDIO_INSPECTOR_H
