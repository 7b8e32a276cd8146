// timeline.h - the studio's play head: the current time, playing or paused, and a loop range.
#ifndef APPS_STUDIO_TIMELINE_H
#define APPS_STUDIO_TIMELINE_H

namespace studio {

class Timeline {
 public:
  explicit Timeline(double length = 180.0) : length_(length > 0 ? length : 1.0) {}

  double time() const { return time_; }
  double length() const { return length_; }
  bool playing() const { return playing_; }
  bool looping() const { return looping_; }
  double loopStart() const { return loopStart_; }
  double loopEnd() const { return loopEnd_; }

  // Moves the play head, kept between 0 and the length.
  void setTime(double t);
  void setLength(double length);
  void play() { playing_ = true; }
  void pause() { playing_ = false; }
  void toggle() { playing_ = !playing_; }
  // The loop range (ordered; kept inside 0..length). With looping on and a range longer than 0,
  // playing past the loop end goes on from the loop start.
  void setLoop(double start, double end, bool on);

  // One step of `seconds` while playing: loops at the loop end, stops (pauses) at the end of the
  // time line. Paused: nothing. Returns true when the time changed.
  bool advance(double seconds);

 private:
  double length_;
  double time_ = 0;
  bool playing_ = false;
  bool looping_ = false;
  double loopStart_ = 0, loopEnd_ = 0;
};

}  // namespace studio

#endif  // APPS_STUDIO_TIMELINE_H
