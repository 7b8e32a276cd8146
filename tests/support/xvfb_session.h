// xvfb_session.h - a private X server (Xvfb) for tests of GTK windows, and GTK started on it.
//
//   TEST(...) {
//     if (!fxtest::GtkOnXvfb()) GTEST_SKIP() << fxtest::XvfbProblem();
//     ...
//     fxtest::PumpEvents();
//   }
//
// The server starts once per test program (on the first call), on a free display number that
// it picks itself, and stops when the program ends. Where Xvfb is not installed (Debian: xvfb) or
// does not start, GtkOnXvfb() is false and XvfbProblem() says why, so that the test is skipped with
// that message rather than passed. OpenGL areas get compatibility-profile contexts (GDK_GL=legacy).
#ifndef TESTS_SUPPORT_XVFB_SESSION_H
#define TESTS_SUPPORT_XVFB_SESSION_H

#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace fxtest {

namespace detail {

struct XvfbServer {
  pid_t pid = -1;
  std::string problem;
  bool ready = false;

  XvfbServer() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      problem = "Xvfb is not installed (Debian package xvfb): GTK window tests skipped";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      problem = "no pipe for Xvfb";
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
      }
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1400x1000x24",
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) {
      problem = "Xvfb did not start";
      return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GDK_GL", "legacy", 1);
    setenv("GTK_A11Y", "none", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!gtk_init_check(nullptr, nullptr)) {
      problem = "GTK did not open the Xvfb display :" + number;
      return;
    }
    Gtk::Main::init_gtkmm_internals();
    ready = true;
  }
  ~XvfbServer() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

inline XvfbServer& Server() {
  static XvfbServer s;
  return s;
}

}  // namespace detail

inline bool GtkOnXvfb() { return detail::Server().ready; }
inline const std::string& XvfbProblem() { return detail::Server().problem; }

// Handles every pending GTK event.
inline void PumpEvents() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// Handles events until `done` holds or `seconds` passed. Returns done().
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    if (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
    else
      g_usleep(2000);
  }
  return true;
}

// The first widget of GTK type `type` in the tree under `root` (depth first), or null.
inline GtkWidget* FindWidget(GtkWidget* root, GType type) {
  if (!root) return nullptr;
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  for (GList* l = children; l && !found; l = l->next) found = FindWidget(GTK_WIDGET(l->data), type);
  g_list_free(children);
  return found;
}

// Delivers a synthesized mouse event to `widget` (realised) at window coordinates (x, y):
// GDK_BUTTON_PRESS / GDK_BUTTON_RELEASE of button 1, or GDK_MOTION_NOTIFY with button 1 held;
// `state` adds held keys (GDK_CONTROL_MASK, GDK_SHIFT_MASK).
inline bool SendMouse(GtkWidget* widget, GdkEventType type, double x, double y, guint state = 0) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkEvent* e = gdk_event_new(type);
  GdkDevice* pointer =
      gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
  if (type == GDK_MOTION_NOTIFY) {
    e->motion.window = GDK_WINDOW(g_object_ref(window));
    e->motion.x = x;
    e->motion.y = y;
    e->motion.state = GDK_BUTTON1_MASK | state;
    e->motion.time = GDK_CURRENT_TIME;
  } else {
    e->button.window = GDK_WINDOW(g_object_ref(window));
    e->button.x = x;
    e->button.y = y;
    e->button.button = 1;
    e->button.time = GDK_CURRENT_TIME;
    e->button.state = (type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0) | state;
  }
  gdk_event_set_device(e, pointer);
  const gboolean handled = gtk_widget_event(widget, e);
  gdk_event_free(e);
  return handled != FALSE;
}

// Delivers a key press and release of `keyval` (GDK_KEY_...) with `state` (GDK_CONTROL_MASK ...)
// to the realised toplevel `window`, as GDK delivers one from the X server: the window's key
// handling and then its focus widget see it.
inline void SendKey(GtkWidget* window, guint keyval, guint state = 0) {
  GdkWindow* w = gtk_widget_get_window(window);
  GdkDevice* keyboard =
      gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(window)));
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(window)),
                                        keyval, &keys, &count) &&
      count > 0)
    code = guint16(keys[0].keycode);
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* e = gdk_event_new(type);
    e->key.window = GDK_WINDOW(g_object_ref(w));
    e->key.send_event = FALSE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.state = state;
    e->key.keyval = keyval;
    e->key.hardware_keycode = code;
    gdk_event_set_device(e, keyboard);
    gtk_main_do_event(e);
    gdk_event_free(e);
  }
}

// Types `text` (ASCII) into `window` key by key.
inline void TypeText(GtkWidget* window, const std::string& text) {
  for (char c : text)
    SendKey(window, gdk_unicode_to_keyval(guint32(static_cast<unsigned char>(c))));
}

}  // namespace fxtest

#endif  // TESTS_SUPPORT_XVFB_SESSION_H
