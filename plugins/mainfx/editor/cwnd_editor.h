// cwnd_editor.h - the double-buffered editor window: a drawing area that covers the whole window,
// with a strip of kBarHeight pixels at the top for a bar of controls and two scroll bars at the
// right and bottom edges. Painting draws into an off-screen image (filled with the button-face
// colour, then drawContent, then the line under the bar strip) and puts it on the screen in one
// copy, so a view redrawn while a key is dragged never flickers.
//
// The window is a Gtk::Overlay (widget()) that a host puts into one of its containers; the bar and
// the scroll bars are overlay children on top of the drawing area.
#ifndef PLUGINS_MAINFX_EDITOR_CWND_EDITOR_H
#define PLUGINS_MAINFX_EDITOR_CWND_EDITOR_H

#include <gtkmm.h>

#include <memory>

#include "spline_edit_model.h"

namespace mainfx::editor {

class CWndEditor {
 public:
  CWndEditor();
  virtual ~CWndEditor();
  CWndEditor(const CWndEditor&) = delete;
  CWndEditor& operator=(const CWndEditor&) = delete;

  // The window's top widget, to be put into a host container.
  Gtk::Widget& widget() { return overlay_; }
  Gtk::DrawingArea& area() { return area_; }

  // The client area less the bar strip at the top and, once they exist, the scroll bars.
  virtual PlotRect getPlotRect() const;
  // Remembers the effect that the editor works on (not owned).
  virtual void setEffect(QSpline* effect) { effect_ = effect; }
  // Draws the view into `cr` (the back buffer); nothing here.
  virtual void drawContent(cairo_t* cr) {}
  // Runs once after the window was put into its host; nothing here.
  virtual void initialUpdate() {}

  // The colour the back buffer is filled with before drawContent.
  static constexpr Rgb kButtonFace = {240, 240, 240};

 protected:
  // Makes the two scroll bars (range 0 to 16, position 0). They reserve their space only.
  void makeScrollBars();
  // Puts a child over the top strip of the window.
  void addBar(Gtk::Widget& bar);
  void invalidate() { area_.queue_draw(); }

  QSpline* effect_ = nullptr;

 private:
  bool paint(const Cairo::RefPtr<Cairo::Context>& cr);

  Gtk::Overlay overlay_;
  Gtk::DrawingArea area_;
  Cairo::RefPtr<Cairo::ImageSurface> backBuffer_;  // the size of the client area; remade on resize
  std::unique_ptr<Gtk::Scrollbar> horizontal_, vertical_;
};

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_CWND_EDITOR_H
