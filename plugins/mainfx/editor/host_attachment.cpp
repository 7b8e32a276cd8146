// Putting the editor into a host container and giving it back; see host_attachment.h.
#include "host_attachment.h"

namespace mainfx::editor {

// Swaps a host container's children for one widget and later puts them back. attach notes each
// child's visibility and writable child properties and takes a reference before removing it, so
// the child stays alive outside the container. detach adds the children back in the saved order
// and then reapplies what was noted. If the host is disposed first, the weak reference calls
// hostGone, and detach then only frees the saved values and references.
void HostAttachment::hostGone(gpointer self, GObject*) {
  auto* a = static_cast<HostAttachment*>(self);
  a->host_ = nullptr;
  a->widget_ = nullptr;
}

bool HostAttachment::attach(GtkContainer* host, GtkWidget* widget) {
  if (host_ || !host || !GTK_IS_CONTAINER(host) || !widget) return false;
  host_ = host;
  widget_ = widget;
  g_object_weak_ref(G_OBJECT(host_), &HostAttachment::hostGone, this);
  GList* children = gtk_container_get_children(host_);
  guint count = 0;
  GParamSpec** packing =
      gtk_container_class_list_child_properties(G_OBJECT_GET_CLASS(host_), &count);
  for (GList* l = children; l; l = l->next) {
    GtkWidget* child = GTK_WIDGET(l->data);
    SavedChild s{child, gtk_widget_get_visible(child) != FALSE, {}, {}};
    for (guint i = 0; i < count; ++i) {
      if (!(packing[i]->flags & G_PARAM_WRITABLE) || (packing[i]->flags & G_PARAM_CONSTRUCT_ONLY))
        continue;
      GValue v = G_VALUE_INIT;
      g_value_init(&v, packing[i]->value_type);
      gtk_container_child_get_property(host_, child, packing[i]->name, &v);
      s.packing.push_back(packing[i]);
      s.values.push_back(v);
    }
    g_object_ref(child);
    saved_.push_back(std::move(s));
  }
  g_free(packing);
  g_list_free(children);
  // Removal waits until every child has been read: a property such as a box child's position
  // depends on the siblings still being there.
  for (SavedChild& s : saved_) gtk_container_remove(host_, s.widget);
  gtk_widget_set_hexpand(widget_, TRUE);
  gtk_widget_set_vexpand(widget_, TRUE);
  gtk_container_add(host_, widget_);
  gtk_widget_show(widget_);
  return true;
}

void HostAttachment::detach() {
  if (host_) {
    // The function and data pointer must match those given to g_object_weak_ref, or the callback
    // would stay registered with this object's address.
    g_object_weak_unref(G_OBJECT(host_), &HostAttachment::hostGone, this);
    if (widget_ && gtk_widget_get_parent(widget_) == GTK_WIDGET(host_))
      gtk_container_remove(host_, widget_);
  }
  for (SavedChild& s : saved_) {
    if (host_) {
      gtk_container_add(host_, s.widget);
      for (size_t i = 0; i < s.packing.size(); ++i)
        gtk_container_child_set_property(host_, s.widget, s.packing[i]->name, &s.values[i]);
      gtk_widget_set_visible(s.widget, s.visible);
    }
    for (GValue& v : s.values) g_value_unset(&v);
    g_object_unref(s.widget);
  }
  saved_.clear();
  host_ = nullptr;
  widget_ = nullptr;
}

}  // namespace mainfx::editor
