// studio_window.h - the studio's window: the engine's picture of the document (a GL area), a time
// line (play/pause, scrubbing, loop range, current time), the tree of the document's elements, and
// the curve editor of the selected spline effect beside the picture with a Save button. It watches
// the document file and the plug-in directory and loads them again when they change on disk,
// keeping the time; a document that fails to load shows its message (with its line) and the last
// good document stays on screen.
#ifndef APPS_STUDIO_STUDIO_WINDOW_H
#define APPS_STUDIO_STUDIO_WINDOW_H

#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "change_watch.h"
#include "document_session.h"
#include "timeline.h"

namespace studio {

// Asks GDK for compatibility-profile GL contexts (GDK_GL gains "legacy"); call before GTK starts.
void RequestCompatibilityContext();

struct StudioOptions {
  std::string document;         // absolute path of the document file
  std::string pluginDirectory;  // absolute path of the plug-in directory
  int width = 640, height = 480;
  double start = 0;
  std::string edit;  // the element whose curve editor opens at start ("" for none)
};

class StudioWindow : public Gtk::Window {
 public:
  explicit StudioWindow(const StudioOptions& options);
  ~StudioWindow() override;

  // ---- What the controls do, also for tests ----
  void scrubTo(double seconds);
  double currentTime() const { return timeline_.time(); }
  void setPlaying(bool playing);
  // Polls the document file and the plug-in directory now (the window polls four times a second).
  void checkFiles();
  // Selects the element with that name in the tree (and so opens the editor for a spline effect).
  // Returns false when there is no such element.
  bool selectElement(const std::string& name);
  // Saves the document with its edited curves. Returns false with the message shown.
  bool save();

  // ---- What the window shows ----
  // The picture at the current time: draws the document into the GL area's framebuffer and reads
  // it back, RGBA rows from the bottom up. Empty when the area is not realised.
  std::vector<uint8_t> readPicture(int& width, int& height);
  // The document message line: "" when the last load succeeded.
  std::string errorText() const { return errorShown_ ? std::string(error_.get_text()) : std::string(); }
  std::string statusText() const { return status_.get_text(); }
  bool editorOpen() const { return editor_ != nullptr; }
  Gtk::Box& editorHost() { return editorHost_; }
  DocumentSession& session() { return session_; }
  Gtk::TreeView& tree() { return tree_; }

 private:
  struct Columns : Gtk::TreeModelColumnRecord {
    Columns() {
      add(label);
      add(start);
      add(end);
      add(line);
      add(index);
    }
    Gtk::TreeModelColumn<Glib::ustring> label, start, end;
    Gtk::TreeModelColumn<int> line, index;
  };

  void buildControls();
  void loadInitial();
  void reloadDocument();
  void reloadPlugins();
  void fillTree();
  void showError(const std::string& text);
  void clearError();
  void setStatus(const std::string& text) { status_.set_text(text); }
  void showTime();
  void openEditorFor(int index);
  void closeEditor();
  // Remembers the selected element across a reload and selects it again afterwards.
  std::string selectedName() const;
  bool tick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  bool render(const Glib::RefPtr<Gdk::GLContext>& context);

  StudioOptions options_;
  DocumentSession session_;
  Timeline timeline_;
  ChangeWatch documentWatch_;
  ChangeWatch pluginWatch_;
  std::vector<ElementRow> rows_;

  Gtk::Box outer_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box controls_{Gtk::ORIENTATION_HORIZONTAL, 6};
  Gtk::Button playButton_{"Play"};
  Gtk::Label timeLabel_;
  Gtk::Scale scale_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::CheckButton loopCheck_{"Loop"};
  Gtk::SpinButton loopFrom_, loopTo_;
  Gtk::Button saveButton_{"Save"};
  Gtk::Label error_;
  bool errorShown_ = false;
  Gtk::Paned sides_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::ScrolledWindow treeScroll_;
  Columns columns_;
  Glib::RefPtr<Gtk::TreeStore> store_;
  Gtk::TreeView tree_;
  Gtk::Paned pictureAndEditor_{Gtk::ORIENTATION_VERTICAL};
  Gtk::AspectFrame pictureFrame_;
  Gtk::GLArea picture_;
  Gtk::Box editorHost_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label editorPlaceholder_{"Select a spline effect in the tree to edit its curve."};
  Gtk::Label status_;

  struct QedEditor* editor_ = nullptr;
  int32_t (*editorDispose_)(struct QedEditor*) = nullptr;
  int editedElement_ = -1;
  bool filling_ = false;  // fillTree or a programmatic change: no reactions
  gint64 lastFrame_ = 0;
  sigc::connection pollTimer_, editorTimer_;
};

}  // namespace studio

#endif  // APPS_STUDIO_STUDIO_WINDOW_H
