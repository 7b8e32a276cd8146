// host_attachment.h - putting a widget into a host's GtkContainer in place of what the container
// held, and giving the container back as it was: the same children, in the same order, with the
// same packing (every writable child property of the container class) and visibility.
#ifndef PLUGINS_MAINFX_EDITOR_HOST_ATTACHMENT_H
#define PLUGINS_MAINFX_EDITOR_HOST_ATTACHMENT_H

#include <gtk/gtk.h>

#include <vector>

namespace mainfx::editor {

class HostAttachment {
 public:
  // Takes the host's children out (keeping them alive and noting their packing) and adds `widget`
  // so that it fills the host. Returns false, changing nothing, when `host` is not a container.
  bool attach(GtkContainer* host, GtkWidget* widget);
  // Removes the widget and puts the children back. Safe when the host went away meanwhile.
  void detach();
  ~HostAttachment() { detach(); }

  GtkContainer* host() const { return host_; }

 private:
  struct SavedChild {
    GtkWidget* widget;
    bool visible;
    std::vector<GParamSpec*> packing;
    std::vector<GValue> values;
  };
  static void hostGone(gpointer self, GObject*);

  GtkContainer* host_ = nullptr;
  GtkWidget* widget_ = nullptr;
  std::vector<SavedChild> saved_;
};

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_HOST_ATTACHMENT_H
