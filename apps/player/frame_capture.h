// frame_capture.h - where captured frames go: their names and the capture directory.
#ifndef APPS_PLAYER_FRAME_CAPTURE_H
#define APPS_PLAYER_FRAME_CAPTURE_H

#include <string>

namespace player {

// DIR/frame_%05d.png for frame k (k from 0; more digits past 99999).
std::string CaptureFramePath(const std::string& directory, long frame);

// Makes the directory (and its parents) and proves it writable by creating and removing a file.
// -> empty on success, else a message naming the directory and the reason.
std::string PrepareCaptureDirectory(const std::string& directory);

// The frames themselves are written by PngFrameWriter (png_frame_writer.h).

}  // namespace player
#endif
