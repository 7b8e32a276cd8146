// beat_snap.h - the music's beats in the curve editor, and snapping dragged keys to them.
//
// The host tells the editor where the beats fall by a text on its host container (GObject data
// under kBeatGridKey, a NUL-terminated "LENGTH OFFSET": a beat's length and the time of one beat,
// both in seconds of the curve's own time, so the host applies the curve's start, timescale and
// clock). Without it, or with a text that is not two finite numbers and a length above 0, the
// editor draws no beats and snaps nothing to them.
#ifndef PLUGINS_MAINFX_EDITOR_BEAT_SNAP_H
#define PLUGINS_MAINFX_EDITOR_BEAT_SNAP_H

namespace mainfx::editor {

// The host's side writes the same name (the studio: apps/studio/studio_keys.cpp); the host and
// the plug-in share no header below the plug-in interface.
inline constexpr char kBeatGridKey[] = "vintra-beat-grid";

struct EditorBeats {
  double length = 0;  // seconds of curve time; 0: no beats
  double offset = 0;  // the curve time of a beat
  bool on() const { return length > 0; }
};

// Reads "LENGTH OFFSET". Returns beats that are off for null, for anything but two finite
// numbers (surrounding blanks allowed), and for a length that is not above 0.
EditorBeats ReadEditorBeats(const char* text);

// The nearest beat's time to `t` (t itself when the beats are off or `t` is not finite).
double SnapToBeat(double t, const EditorBeats& beats);

// `v` rounded to the nearest multiple of `step` (v itself for a step that is not above 0).
float SnapToStep(float v, float step);

}  // namespace mainfx::editor

#endif  // PLUGINS_MAINFX_EDITOR_BEAT_SNAP_H
