// Message boxes through SDL, with every text echoed to standard error.
#include "messagebox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_useDisplay = true;
int g_unattendedAnswer = FXP_ANSWER_YES;

// An empty variable counts as unset, and either variable is enough. No connection is tried, so a
// display that cannot be reached shows up only when SDL fails to show the box.
bool EnvironmentHasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

const char* AnswerName(int answer) {
  switch (answer) {
    case FXP_ANSWER_YES: return "Yes";
    case FXP_ANSWER_NO: return "No";
    default: return "OK";
  }
}

Uint32 IconFlag(FxpIcon icon) {
  switch (icon) {
    case FXP_ICON_WARNING: return SDL_MESSAGEBOX_WARNING;
    case FXP_ICON_STOP: return SDL_MESSAGEBOX_ERROR;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

extern "C" {

int fxp_message_box_has_display(void) { return g_useDisplay && EnvironmentHasDisplay(); }

void fxp_message_box_use_display(int use) { g_useDisplay = use != 0; }

void fxp_message_box_unattended_answer(int answer) {
  // FXP_ANSWER_OK is refused as well, so an unattended question can only come out as Yes or No.
  if (answer == FXP_ANSWER_YES || answer == FXP_ANSWER_NO) g_unattendedAnswer = answer;
}

int fxp_message_box(const char* caption, const char* text, FxpIcon icon, FxpButtons buttons) {
  if (!caption) caption = "";
  if (!text) text = "";
  const bool question = buttons == FXP_BUTTONS_YES_NO;
  // Settled before anything is shown, because the exit without a display and the exit after a
  // failed box both return it.
  const int unattended = question ? g_unattendedAnswer : FXP_ANSWER_OK;
  std::fprintf(stderr, "%s: %s\n", caption, text);

  if (!fxp_message_box_has_display()) {
    if (question)
      std::fprintf(stderr, "%s: answered %s (no display to ask on)\n", caption,
                   AnswerName(unattended));
    return unattended;
  }

  // SDL shows boxes without its video subsystem; only the event loop of the box is needed.
  SDL_MessageBoxButtonData yesNo[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, FXP_ANSWER_YES, "Yes"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, FXP_ANSWER_NO, "No"}};
  // One button carries both key flags, so Return and Escape each close an OK box.
  SDL_MessageBoxButtonData ok[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
       FXP_ANSWER_OK, "OK"}};
  // Zeroed first, so the colour scheme pointer, which is not set below, stays null and SDL uses
  // its default colours.
  SDL_MessageBoxData box{};
  box.flags = IconFlag(icon);
  box.window = nullptr;
  box.title = caption;
  box.message = text;
  box.numbuttons = question ? 2 : 1;
  box.buttons = question ? yesNo : ok;
  // SDL reports -1 when a box is closed without a button. For a question that is not
  // FXP_ANSWER_YES, so the last line turns it into No; an OK box returns before the value is
  // looked at.
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    std::fprintf(stderr, "%s: the box could not be shown (%s)", caption, SDL_GetError());
    if (question) std::fprintf(stderr, "; answered %s", AnswerName(unattended));
    std::fputc('\n', stderr);
    return unattended;
  }
  if (!question) return FXP_ANSWER_OK;
  return pressed == FXP_ANSWER_YES ? FXP_ANSWER_YES : FXP_ANSWER_NO;
}

}  // extern "C"
