// export_job.h - making a video of the document with the player's --video path, in a process of
// its own so that the studio stays usable, with progress, time left and cancelling.
//
// The document as it stands in the studio (saved or not) is written as demo.qap into a private
// data directory that links everything else of the studio's data directory (data.dat, loose
// files) and the plug-in directory as effects/; the player then plays it headless:
//
//   player --headless --data DIR --size WxH --start FROM --seconds TO --fps N --video FILE
//          --script PROGRESS
//
// where PROGRESS asks the player to print its clock every few frames ("time: 12.5"), which is how
// the job knows how far it is. The private directory goes when the job ends.
#ifndef APPS_STUDIO_EXPORT_JOB_H
#define APPS_STUDIO_EXPORT_JOB_H

#include <glibmm.h>

#include <functional>
#include <string>

namespace studio {

struct ExportSettings {
  std::string file;  // the video file (its extension chooses the format, as for the player)
  double from = 0, to = 10;
  int fps = 25;
  int width = 640, height = 480;
};

// The settings as a script's "export FILE FROM TO FPS WxH" gives them. False with the reason.
bool ParseExportSize(const std::string& text, int& width, int& height);
bool CheckExportSettings(const ExportSettings& settings, std::string& error);

class ExportJob {
 public:
  // Reports: progress 0..1 with seconds left (negative while unknown), and the end (ok, or the
  // reason it failed or "cancelled").
  std::function<void(double progress, double secondsLeft)> onProgress;
  std::function<void(bool ok, const std::string& message)> onFinished;

  ExportJob() = default;
  ~ExportJob();  // cancels a running job
  ExportJob(const ExportJob&) = delete;
  ExportJob& operator=(const ExportJob&) = delete;

  // Starts the player on `documentText`. The player writes a hidden ".NAME.partial.EXT" beside
  // the file, which becomes the file when the video is complete; a cancelled or failed export
  // removes it and leaves a file of that name as it was. False with the reason when it cannot
  // start.
  bool start(const std::string& playerProgram, const std::string& dataDirectory,
             const std::string& pluginDirectory, const std::string& documentText,
             const ExportSettings& settings, std::string& error);
  // Stops the player and removes the partial file; onFinished reports "cancelled".
  void cancel();
  bool running() const { return pid_ > 0; }
  double progress() const { return progress_; }

 private:
  void readOutput();
  void finish(int status);
  void cleanUp();

  GPid pid_ = 0;
  int out_ = -1, err_ = -1;
  std::string outBuffer_, errText_;
  sigc::connection watch_, outWatch_, errWatch_;
  std::string directory_;
  std::string partial_;  // the video being written: ".NAME.partial.EXT" beside the target
  ExportSettings settings_;
  double progress_ = 0;
  gint64 started_ = 0;
  bool cancelled_ = false;
};

}  // namespace studio

#endif  // APPS_STUDIO_EXPORT_JOB_H
