// The gtkmm face of OptionsDialog: one widget per control of the template, placed at its
// dialog-unit rectangle scaled by the dialog font's base units. Every click goes to the model.
#include "options_dialog_view.h"

#include <gtkmm.h>

#include <map>
#include <memory>
#include <vector>

namespace player {

namespace {

// Base units of the dialog's font, measured the classic way: the average width of the 52 Latin
// letters and the height of a line.
BaseUnits MeasureBaseUnits(Gtk::Widget& widget) {
  Glib::RefPtr<Pango::Layout> layout =
      widget.create_pango_layout("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  // Adding 26, half of 52, rounds the average to the nearest pixel: a width of 340 gives 366 / 52
  // = 7.
  BaseUnits base{(width + 26) / 52, height};
  // With these minimums a dialog unit is at least one pixel, so no control shrinks to nothing.
  if (base.averageCharWidth < 4) base.averageCharWidth = 4;
  if (base.charHeight < 8) base.charHeight = 8;
  return base;
}

// Builds the widgets in the constructor from the model's current states, so the model must be
// initialised first. The model is held by reference and must outlive the view.
class DialogView {
 public:
  explicit DialogView(OptionsDialog& model) : model_(model), dialog_(kDialogCaption, true) {
    dialog_.set_position(Gtk::WIN_POS_CENTER);
    dialog_.set_resizable(false);
    dialog_.set_border_width(0);
    // The template brings its own buttons, so GTK's button row is not wanted.
    dialog_.get_action_area()->hide();
    const BaseUnits base = MeasureBaseUnits(dialog_);
    const DialogRect size = ToPixels(kDialogSize, base);
    fixed_.set_size_request(size.width, size.height);
    dialog_.get_content_area()->pack_start(fixed_, true, true, 0);

    // Group boxes first, so that they lie beneath the controls they frame.
    for (const DialogControl& c : DialogControls())
      if (c.kind == ControlKind::kGroupBox) place(c, base);
    for (const DialogControl& c : DialogControls())
      if (c.kind != ControlKind::kGroupBox) place(c, base);
    dialog_.signal_response().connect([this](int) { dialog_.hide(); });
  }

  int run() {
    dialog_.show_all();
    // show_all() also reveals the action area hidden in the constructor, so it is hidden again.
    dialog_.get_action_area()->hide();
    // A widget can become the default only once it sits in a window and has can-default set;
    // place() has done both by now.
    if (defaultButton_) defaultButton_->grab_default();
    const int response = dialog_.run();
    // Hiding only takes effect as GTK handles its events, and its loop has ended, so the pending
    // ones are worked off here before the caller goes on.
    dialog_.hide();
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    // GTK's own response codes are negative, so they cannot be mistaken for kCancelled (0) or kRun
    // (1).
    if (response == OptionsDialog::kRun || response == OptionsDialog::kCancelled) return response;
    // Closed with the title bar or Escape: the same as "Exit".
    return model_.command(kIdExit).value_or(OptionsDialog::kCancelled);
  }

 private:
  void place(const DialogControl& c, const BaseUnits& base) {
    const DialogRect r = ToPixels(c.rect, base);
    std::unique_ptr<Gtk::Widget> widget;
    switch (c.kind) {
      case ControlKind::kDefaultButton:
      case ControlKind::kButton: {
        auto button = std::make_unique<Gtk::Button>(c.text);
        const int id = c.id;
        button->signal_clicked().connect([this, id] { commandFrom(id); });
        if (c.kind == ControlKind::kDefaultButton) {
          button->set_can_default(true);
          defaultButton_ = button.get();
        }
        widget = std::move(button);
        break;
      }
      case ControlKind::kRadioButton: {
        // The following radio buttons join this group until the next startsGroup, which is why
        // controls are placed in table order.
        if (c.startsGroup) group_ = Gtk::RadioButton::Group();
        auto radio = std::make_unique<Gtk::RadioButton>(group_, c.text);
        // Set before the handler is connected, so that showing the initial state does not write
        // back to the model.
        radio->set_active(model_.checked(c.id));
        const int id = c.id;
        Gtk::RadioButton* self = radio.get();
        radio->signal_toggled().connect([this, id, self] {
          // A change of choice toggles two buttons, the one switched off and the one switched on.
          // Only the latter is reported, as setChecked() unchecks the rest itself.
          if (self->get_active()) model_.setChecked(id, true);
        });
        widget = std::move(radio);
        break;
      }
      case ControlKind::kCheckBox: {
        auto check = std::make_unique<Gtk::CheckButton>(c.text);
        check->set_active(model_.checked(c.id));
        const int id = c.id;
        Gtk::CheckButton* self = check.get();
        check->signal_toggled().connect(
            [this, id, self] { model_.setChecked(id, self->get_active()); });
        widget = std::move(check);
        break;
      }
      case ControlKind::kGroupBox: widget = std::make_unique<Gtk::Frame>(c.text); break;
      case ControlKind::kReadOnlyEdit: {
        auto edit = std::make_unique<Gtk::Entry>();
        edit->set_text(model_.pathText());
        edit->set_editable(false);
        edit->set_has_frame(true);
        edit->set_width_chars(1);  // let the dialog-unit width rule, the text scrolls inside
        widget = std::move(edit);
        break;
      }
      case ControlKind::kStaticText: {
        auto label = std::make_unique<Gtk::Label>(c.text);
        label->set_xalign(0.0f);
        widget = std::move(label);
        break;
      }
    }
    // This is a minimum size: a widget whose content needs more room grows beyond its rectangle.
    widget->set_size_request(r.width, r.height);
    fixed_.put(*widget, r.x, r.y);
    // Moving the pointer leaves the widget where it is, so the raw pointers kept by the handlers
    // and defaultButton_ stay valid.
    widgets_.push_back(std::move(widget));
  }

  void commandFrom(int id) {
    // An empty result, as for "Browse", keeps the dialog open; a value makes dialog_.run() return
    // it.
    if (std::optional<int> result = model_.command(id)) dialog_.response(*result);
  }

  OptionsDialog& model_;
  Gtk::Dialog dialog_;
  Gtk::Fixed fixed_;
  Gtk::RadioButton::Group group_;
  Gtk::Button* defaultButton_ = nullptr;
  // Declared last and so destroyed first: the widgets go before the container and the dialog that
  // hold them.
  std::vector<std::unique_ptr<Gtk::Widget>> widgets_;
};

}  // namespace

std::optional<int> RunOptionsDialog(OptionsDialog& model) {
  // Must come before the view is built, because place() copies the check states and path text into
  // the widgets.
  model.initialise();
  static bool started = false;
  if (!started) {
    // Reports a missing display by returning false, where plain gtk_init would end the process.
    // `started` stays false then, so a later call tries again.
    if (!gtk_init_check(nullptr, nullptr)) return std::nullopt;
    // GTK was started through its C function, so gtkmm's wrapper types must be registered before
    // the first widget is made.
    Gtk::Main::init_gtkmm_internals();
    started = true;
  }
  DialogView view(model);
  return view.run();
}

}  // namespace player
