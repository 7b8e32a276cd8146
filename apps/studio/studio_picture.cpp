// The studio's clock and picture: the play head moved by scrubbing, playing and looping, the
// engine's picture drawn at it into the GL area, and the picture drawn apart at the document's
// size for a PNG frame or a measured run.
#include "studio_window.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
// The frame writer is private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>

namespace studio {

namespace fs = std::filesystem;

namespace {

std::string Seconds(double t) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", t);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// The clock
// ---------------------------------------------------------------------------

void StudioWindow::showTime() {
  timeLabel_.set_text(Seconds(timeline_.time()));
  timelineView_.setPlayhead(timeline_.time());
}

void StudioWindow::scrubTo(double t) {
  timeline_.setTime(t);
  showTime();
  timelineView_.follow(timeline_.time());
  picture_.queue_render();
}

void StudioWindow::setLoop(double start, double end, bool on) {
  timeline_.setLoop(start, end, on);
  filling_ = true;
  loopCheck_.set_active(timeline_.looping());
  filling_ = false;
  timelineView_.picture().looping = timeline_.looping();
  timelineView_.picture().loopStart = timeline_.loopStart();
  timelineView_.picture().loopEnd = timeline_.loopEnd();
  timelineView_.queue_draw();
}

void StudioWindow::setPlaying(bool playing) {
  if (playing)
    timeline_.play();
  else
    timeline_.pause();
  if (!playing && picture_.get_realized()) {  // the music stops with the picture
    picture_.make_current();
    fxe_stop_streams(session_.document());
  }
  playButton_.set_label(timeline_.playing() ? "Pause" : "Play");
  lastFrame_ = 0;
}

bool StudioWindow::tick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (timeline_.playing()) {
    if (lastFrame_ != 0) timeline_.advance(double(now - lastFrame_) * 1e-6);
    lastFrame_ = now;
    if (!timeline_.playing()) playButton_.set_label("Play");  // stopped at the end
    showTime();
    timelineView_.follow(timeline_.time());
    picture_.queue_render();
  }
  return true;
}

// ---------------------------------------------------------------------------
// The picture in the window
// ---------------------------------------------------------------------------

bool StudioWindow::render(const Glib::RefPtr<Gdk::GLContext>&) {
  const int scale = picture_.get_scale_factor();
  glViewport(0, 0, picture_.get_allocated_width() * scale, picture_.get_allocated_height() * scale);
  session_.setTime(timeline_.time());
  session_.draw(timeline_.playing());
  glFlush();
  // A fault met while drawing (a formula changed at run time) switched its element off.
  const std::string fault = session_.fault();
  if (!fault.empty() && error_.get_text() != fault) showError(fault);
  if (!timeline_.playing())
    Glib::signal_idle().connect_once(sigc::mem_fun(*this, &StudioWindow::refreshKeyValues));
  return true;
}

std::vector<uint8_t> StudioWindow::readPicture(int& width, int& height) {
  width = height = 0;
  if (!picture_.get_realized()) return {};
  picture_.make_current();
  picture_.attach_buffers();
  const int scale = picture_.get_scale_factor();
  width = picture_.get_allocated_width() * scale;
  height = picture_.get_allocated_height() * scale;
  glViewport(0, 0, width, height);
  session_.setTime(timeline_.time());
  session_.draw(timeline_.playing());
  glFinish();
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

// ---------------------------------------------------------------------------
// The picture apart, at the document's size
// ---------------------------------------------------------------------------

bool StudioWindow::drawOffscreen(const std::function<void()>& frames, std::vector<uint8_t>* pixels,
                                 std::string& error) {
  if (!picture_.get_realized() || !session_.document()) {
    error = "no picture to draw";
    return false;
  }
  picture_.make_current();
  const int w = options_.width, h = options_.height;
  // A framebuffer of the document's size, apart from the window's.
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  GLuint fbo = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    glViewport(0, 0, w, h);
    frames();
    if (pixels) {
      pixels->assign(size_t(w) * size_t(h) * 4, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
  glDeleteRenderbuffers(1, &depth);
  glDeleteRenderbuffers(1, &colour);
  glDeleteFramebuffers(1, &fbo);
  picture_.queue_render();
  if (!complete)
    error = "OpenGL offers no framebuffer of " + std::to_string(w) + "x" + std::to_string(h);
  return complete;
}

bool StudioWindow::saveFrame(const std::string& path, std::string& error) {
  std::vector<uint8_t> pixels;
  const auto frame = [this] {
    session_.setTime(timeline_.time());
    session_.draw(timeline_.playing());
    glFinish();
  };
  if (!drawOffscreen(frame, &pixels, error)) return false;
  const int w = options_.width, h = options_.height;
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;  // a frame is opaque
  const std::string target =
      fs::absolute(fs::path(options_.startDirectory) / path).lexically_normal().string();
  // Rows from the bottom up: written from the last row with a negative stride.
  if (!stbi_write_png(target.c_str(), w, h, 4, pixels.data() + size_t(w) * size_t(h - 1) * 4,
                      -w * 4)) {
    error = "cannot write " + target;
    return false;
  }
  setStatus("Saved the frame at " + Seconds(timeline_.time()) + " as " + target);
  return true;
}

bool StudioWindow::measurePlayback(double from, double to, int fps, std::string& result,
                                   std::string& error) {
  if (!(to > from) || from < 0 || fps < 1) {
    error = "measure from a time to a later one, at 1 frame a second or more";
    return false;
  }
  // Frame k shows from + k / fps, as the player's --fps steps; each is finished before the next.
  long frames = 0;
  gint64 began = 0;
  const auto play = [&] {
    session_.setTime(from);
    session_.draw(true);  // the first frame starts the music and loads what is late: not counted
    glFinish();
    began = g_get_monotonic_time();
    for (long k = 1;; ++k) {
      const double t = from + double(k) / fps;
      if (t >= to) break;
      session_.setTime(t);
      session_.draw(true);
      glFinish();
      ++frames;
    }
  };
  if (!drawOffscreen(play, nullptr, error)) return false;
  const double seconds = double(g_get_monotonic_time() - began) * 1e-6;
  fxe_stop_streams(session_.document());
  char text[128];
  std::snprintf(text, sizeof text, "%ld frames at %dx%d, %.1f frames per second", frames,
                options_.width, options_.height, seconds > 0 ? frames / seconds : 0.0);
  result = text;
  session_.setTime(timeline_.time());
  return true;
}

}  // namespace studio
