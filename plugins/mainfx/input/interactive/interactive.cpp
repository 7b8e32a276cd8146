#include "interactive.h"

#include <cctype>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "libs/violib/violib.h"
#include "mainfx/properties.h"

namespace mainfx {

namespace P = mainfx::props::interactive;

// ---------------------------------------------------------------------------
// ScriptHandler
// ---------------------------------------------------------------------------

void ScriptHandler::run() {
  const int which = vio_keyword_index(command.c_str(), "settime gettime settempo gettempo");
  if (which == 0 || !host) return;  // not a command: nothing
  const size_t needed = (which == 1 || which == 3) ? 2 : 1;
  if (arguments.size() < needed) {
    if (!warned_) {
      std::fprintf(stderr, "interactive: '%s' needs %zu argument%s, got %zu; nothing done\n",
                   command.c_str(), needed, needed == 1 ? "" : "s", arguments.size());
      warned_ = true;
    }
    return;
  }
  const char* name = arguments[0].c_str();
  switch (which) {
    case 1: host->setTime(host, name, static_cast<float>(std::atof(arguments[1].c_str()))); break;
    case 2: host->getTime(host, name); break;
    case 3: host->setTempo(host, name, static_cast<float>(std::atof(arguments[1].c_str()))); break;
    case 4: host->getTime(host, name); break;  // the tempo is asked through the time entry
  }
}

void ScriptHandler::parse(const std::string& text) {
  VioWords* words = vio_words_open(text.c_str());
  if (!words) return;
  std::vector<char> word(text.size() + 1);  // no word is longer than the text
  if (vio_words_next(words, word.data(), word.size())) {
    command = word.data();
    while (vio_words_next(words, word.data(), word.size())) arguments.emplace_back(word.data());
  }
  vio_words_close(words);
}

// ---------------------------------------------------------------------------
// EventScript
// ---------------------------------------------------------------------------

void EventScript::parse(const char* text, FxHostServices* host) {
  if (!text) return;
  VioWords* words = vio_words_open(text);
  if (!words) return;
  // Neither a word nor a line is longer than the whole text.
  std::vector<char> word(std::strlen(text) + 1), line(word.size());
  using Kind = ScriptHandler::Kind;
  while (vio_words_next(words, word.data(), word.size())) {
    auto handler = std::make_unique<ScriptHandler>();
    switch (vio_keyword_index(word.data(), "event at")) {
      case 2:  // at TIME
        handler->kind = Kind::kTimed;
        handler->lastTime = 0;
        vio_words_next(words, word.data(), word.size());
        handler->firingTime.emplace_back(word.data());
        break;
      case 1: {  // event NAME
        vio_words_next(words, word.data(), word.size());
        static constexpr struct {
          Kind kind;
          int32_t code;
        } kEvents[] = {{Kind::kMouseIn, FX_MESSAGE_MOUSE_MOVE},
                       {Kind::kMouseOut, FX_MESSAGE_MOUSE_MOVE},
                       {Kind::kMouseLeftDown, FX_MESSAGE_MOUSE_LEFT_DOWN},
                       {Kind::kMouseRightDown, FX_MESSAGE_MOUSE_RIGHT_DOWN}};
        const int event =
            vio_keyword_index(word.data(), "onmousein onmouseout onmouselbdown onmouserbdown");
        if (event == 0) {
          std::fprintf(stderr, "Unknown event: %s\n", word.data());
          continue;
        }
        handler->kind = kEvents[event - 1].kind;
        handler->eventCode = kEvents[event - 1].code;
        break;
      }
      default: std::fprintf(stderr, "unknown token: %s\n", word.data()); continue;
    }
    handler->host = host;
    vio_words_rest_of_line(words, line.data(), line.size());
    handler->parse(line.data());
    handlers_.push_back(std::move(handler));
  }
  vio_words_close(words);
}

// ---------------------------------------------------------------------------
// Interactive
// ---------------------------------------------------------------------------

int32_t Interactive::init(FxHostServices* hostServices) {
  host = hostServices;
  script_.parse(in(P::kScript), host);
  return 1;
}

int32_t Interactive::render(float time, int32_t) {
  pos_ = inputValue(P::kPos);
  width_ = in(P::kWidth);
  height_ = in(P::kHeight);

  // A timed entry runs when the time passes it from below: the previous render
  // was at or before it and this one is after it. (A previous render exactly
  // at the entry's time has not passed it yet; requiring the previous time to
  // be strictly below would lose an entry that a frame lands on.) Render
  // times are never negative and the first render follows a "previous" time
  // of 0, so entries at 0 or below never run.
  for (auto& handler : script_.handlers()) {
    if (handler->kind != ScriptHandler::Kind::kTimed) continue;
    const double at = std::atof(handler->firingTime.empty() ? "" : handler->firingTime[0].c_str());
    if (at > 0 && at < time && at >= handler->lastTime) handler->run();
  }
  for (auto& handler : script_.handlers()) handler->lastTime = time;

  // Where the rectangle is, for the mouse messages that come between frames.
  glGetDoublev(GL_MODELVIEW_MATRIX, modelView_);
  glGetDoublev(GL_PROJECTION_MATRIX, projection_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  rendered_ = true;

  if (!in(P::kVisible)) return 1;
  const FxVector pos = pos_ ? *pos_ : FxVector{0, 0, 0};
  const float x0 = pos.x - width_ * 0.5f, x1 = pos.x + width_ * 0.5f;
  const float y0 = pos.y - height_ * 0.5f, y1 = pos.y + height_ * 0.5f;
  glColor3f(1, 1, 1);
  glBegin(GL_LINES);
  glVertex3f(x0, y0, 0), glVertex3f(x1, y0, 0);
  glVertex3f(x1, y0, 0), glVertex3f(x1, y1, 0);
  glVertex3f(x0, y0, 0), glVertex3f(x0, y1, 0);
  glVertex3f(x0, y1, 0), glVertex3f(x1, y1, 0);
  glEnd();
  return 1;
}

bool Interactive::hit(int x, int y) const {
  if (!rendered_) return false;
  // The pointer's ray through the pixel centre, met with the plane z = 0.
  double nx, ny, nz, fx, fy, fz;
  if (!gluUnProject(x + 0.5, y + 0.5, 0.0, modelView_, projection_, viewport_, &nx, &ny, &nz) ||
      !gluUnProject(x + 0.5, y + 0.5, 1.0, modelView_, projection_, viewport_, &fx, &fy, &fz))
    return false;
  if (std::fabs(fz - nz) < 1e-12) return false;  // the plane is edge-on
  const double t = -nz / (fz - nz);
  const double px = nx + t * (fx - nx), py = ny + t * (fy - ny);
  const FxVector pos = pos_ ? *pos_ : FxVector{0, 0, 0};
  return std::fabs(px - pos.x) <= std::fabs(width_) * 0.5 &&
         std::fabs(py - pos.y) <= std::fabs(height_) * 0.5;
}

void Interactive::runMouseHandlers(ScriptHandler::Kind kind) {
  for (auto& handler : script_.handlers())
    if (handler->kind == kind) handler->run();
}

void Interactive::message(int32_t code, int32_t parameter) {
  using Kind = ScriptHandler::Kind;
  switch (code) {
    case FX_MESSAGE_MOUSE_MOVE: {
      const bool inside =
          parameter != FX_MOUSE_OUTSIDE && hit(FX_MOUSE_X(parameter), FX_MOUSE_Y(parameter));
      if (inside != pointerInside_) {
        pointerInside_ = inside;
        runMouseHandlers(inside ? Kind::kMouseIn : Kind::kMouseOut);
      }
      break;
    }
    case FX_MESSAGE_MOUSE_LEFT_DOWN:
    case FX_MESSAGE_MOUSE_RIGHT_DOWN:
      if (hit(FX_MOUSE_X(parameter), FX_MOUSE_Y(parameter)))
        runMouseHandlers(code == FX_MESSAGE_MOUSE_LEFT_DOWN ? Kind::kMouseLeftDown
                                                            : Kind::kMouseRightDown);
      break;
    default: break;
  }
}

int32_t Interactive::stateReach(FxStateReach* reach) {
  stateClocks_.clear();
  for (const auto& handler : script_.handlers()) {
    std::string command = handler->command;
    for (char& c : command) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (command != "settime" && command != "settempo") continue;
    if (handler->arguments.empty() || handler->arguments[0] == "main") return 0;
    stateClocks_ += (stateClocks_.empty() ? "" : " ") + handler->arguments[0];
  }
  *reach = FxStateReach{FX_STATE_CLOCKS, 0, stateClocks_.c_str()};
  return 1;
}

}  // namespace mainfx
