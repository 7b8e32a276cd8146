/* messagebox.h - message boxes and Yes/No questions for the programs.
 *
 * A box shows a caption, a text, an icon and its buttons, modal, with no owner window, and waits
 * for the answer. The text always goes to standard error as well, as "CAPTION: text", so a run
 * without a display (or with its output logged) still tells what happened.
 *
 * Without a display (none was found, or the program turned boxes off for a headless run) nothing
 * is shown: the line on standard error is all, an OK box answers OK at once, and a Yes/No
 * question takes the unattended answer (Yes unless the program set another).
 *
 * One thread; the settings below are process-wide.
 */
#ifndef PLATFORM_WINDOW_MESSAGEBOX_H
#define PLATFORM_WINDOW_MESSAGEBOX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef enum FxpIcon { FXP_ICON_INFORMATION = 0, FXP_ICON_WARNING = 1, FXP_ICON_STOP = 2 } FxpIcon;

typedef enum FxpButtons { FXP_BUTTONS_OK = 0, FXP_BUTTONS_YES_NO = 1 } FxpButtons;

/* The answers, numbered as the buttons of the classic message box. */
enum { FXP_ANSWER_OK = 1, FXP_ANSWER_YES = 6, FXP_ANSWER_NO = 7 };

/* Shows the box and waits. caption and text: NUL-terminated, null counts as "".
 * -> FXP_ANSWER_OK for an OK box; FXP_ANSWER_YES or FXP_ANSWER_NO for a question (closing the
 * question without choosing answers No). When the box cannot be shown the result is the one a
 * run without a display gets (see above); the reason is written to standard error. */
int fxp_message_box(const char* caption, const char* text, FxpIcon icon, FxpButtons buttons);

/* Turns showing boxes on (nonzero, the default: shown when a display is found) or off (zero:
 * standard error only). */
void fxp_message_box_use_display(int use);

/* The answer a Yes/No question takes when it is not shown: FXP_ANSWER_YES (the default) or
 * FXP_ANSWER_NO; other values are ignored. */
void fxp_message_box_unattended_answer(int answer);

/* -> nonzero when a box would be shown: boxes are on and DISPLAY or WAYLAND_DISPLAY is set. */
int fxp_message_box_has_display(void);

#ifdef __cplusplus
}
#endif
#endif /* PLATFORM_WINDOW_MESSAGEBOX_H */
