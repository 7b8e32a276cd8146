// The double-buffered editor window; see cwnd_editor.h.
#include "cwnd_editor.h"

namespace mainfx::editor {

namespace {
constexpr int kScrollRange = 16;
}

CWndEditor::CWndEditor() {
  overlay_.add(area_);
  overlay_.set_hexpand(true);
  overlay_.set_vexpand(true);
  area_.set_hexpand(true);
  area_.set_vexpand(true);
  area_.set_size_request(200, 120);
  // Connected ahead of the widget's default draw handler; paint returns true, which ends the
  // signal there.
  area_.signal_draw().connect(sigc::mem_fun(*this, &CWndEditor::paint), false);
  area_.signal_size_allocate().connect([this](Gtk::Allocation&) {
    backBuffer_.clear();  // a new back buffer of the new size at the next paint
    invalidate();
  });
}

CWndEditor::~CWndEditor() = default;

// The bars lie on top of the drawing area and do not shrink it, so their allocated sizes are taken
// off here. A 440 x 440 area with bars 16 pixels thick gives right = bottom = 424.
PlotRect CWndEditor::getPlotRect() const {
  PlotRect r{0, kBarHeight, area_.get_allocated_width(), area_.get_allocated_height()};
  if (vertical_) r.right -= vertical_->get_allocated_width();
  if (horizontal_) r.bottom -= horizontal_->get_allocated_height();
  return r;
}

// Both bars are made together, so horizontal_ alone tells whether they exist and a second call
// does nothing.
void CWndEditor::makeScrollBars() {
  if (horizontal_) return;
  horizontal_ = std::make_unique<Gtk::Scrollbar>(Gtk::Adjustment::create(0, 0, kScrollRange),
                                                 Gtk::ORIENTATION_HORIZONTAL);
  vertical_ = std::make_unique<Gtk::Scrollbar>(Gtk::Adjustment::create(0, 0, kScrollRange),
                                               Gtk::ORIENTATION_VERTICAL);
  horizontal_->set_halign(Gtk::ALIGN_FILL);
  horizontal_->set_valign(Gtk::ALIGN_END);
  // This margin and the vertical bar's bottom margin keep the two bars from overlapping in the
  // corner.
  horizontal_->set_margin_end(16);
  vertical_->set_halign(Gtk::ALIGN_END);
  vertical_->set_valign(Gtk::ALIGN_FILL);
  vertical_->set_margin_top(kBarHeight);
  vertical_->set_margin_bottom(16);
  overlay_.add_overlay(*horizontal_);
  overlay_.add_overlay(*vertical_);
  horizontal_->show();
  vertical_->show();
}

void CWndEditor::addBar(Gtk::Widget& bar) {
  bar.set_halign(Gtk::ALIGN_START);
  bar.set_valign(Gtk::ALIGN_START);
  overlay_.add_overlay(bar);
  bar.show_all();
}

bool CWndEditor::paint(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = area_.get_allocated_width(), height = area_.get_allocated_height();
  if (width <= 0 || height <= 0) return true;
  // The image is kept between paints of the same size, but its content is drawn anew each time.
  if (!backBuffer_ || backBuffer_->get_width() != width || backBuffer_->get_height() != height) {
    backBuffer_ = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
    if (!backBuffer_ || backBuffer_->get_width() != width) {  // no back buffer: no painting
      backBuffer_.clear();
      return true;
    }
  }
  {
    // The block drops this context before the image becomes the source of the copy to the screen.
    Cairo::RefPtr<Cairo::Context> memory = Cairo::Context::create(backBuffer_);
    memory->set_source_rgb(kButtonFace.r / 255.0, kButtonFace.g / 255.0, kButtonFace.b / 255.0);
    memory->paint();
    // drawContent only borrows the context and must not destroy it. Colour, line width and
    // antialiasing are set after it because it may change them.
    drawContent(memory->cobj());
    memory->set_source_rgb(0, 0, 0);
    memory->set_line_width(1);
    memory->set_antialias(Cairo::ANTIALIAS_NONE);
    // The half pixel centres the line on a pixel row: with a bar of 24 pixels, y = 24.5 covers
    // just row 24.
    memory->move_to(0, kBarHeight + 0.5);
    memory->line_to(width, kBarHeight + 0.5);
    memory->stroke();
  }
  backBuffer_->flush();
  cr->set_source(backBuffer_, 0, 0);
  cr->paint();
  return true;
}

}  // namespace mainfx::editor
