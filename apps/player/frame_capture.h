// frame_capture.h - writing rendered frames as PNG files.
#ifndef APPS_PLAYER_FRAME_CAPTURE_H
#define APPS_PLAYER_FRAME_CAPTURE_H

#include <string>

namespace player {

// DIR/frame_%05d.png for frame k (k from 0; more digits past 99999).
std::string CaptureFramePath(const std::string& directory, long frame);

// Makes the directory (and its parents) and proves it writable by creating and removing a file.
// -> empty on success, else a message naming the directory and the reason.
std::string PrepareCaptureDirectory(const std::string& directory);

// Reads the back buffer of the current GL context (width x height from the lower left corner)
// and writes it as an RGB PNG with the top row first. -> empty on success, else a message
// naming the file and the reason.
std::string CaptureBackBuffer(const std::string& path, int width, int height);

}  // namespace player
#endif
