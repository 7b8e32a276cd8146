// player_process.h - running the player program as a viewer would, and the data it plays.
#ifndef TESTS_APPS_PLAYER_PLAYER_PROCESS_H
#define TESTS_APPS_PLAYER_PLAYER_PROCESS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace playertest {

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit normally (signal, time-out)
  std::string out, err;
};

// Runs the player with `args`, with DISPLAY and WAYLAND_DISPLAY removed from its environment and
// `environment` added, and waits for it (killing it after `timeoutSeconds`).
RunResult RunPlayer(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& environment = {},
                    int timeoutSeconds = 300);

// A fresh directory under the build tree for one test, emptied first.
std::string FreshDirectory(const std::string& name);

// Makes a data directory: data.dat holding `files` (name -> bytes) and effects/ pointing at the
// test plug-in directory (when withPlugins).
void MakeDataDirectory(const std::string& dir, const std::map<std::string, std::string>& files,
                       bool withPlugins = true);

// A document that clears every frame to the colour of its time (see plugin/timeclear.cpp).
std::string TimeClearDocument();

// The time in seconds a frame of the timeclear effect showed, read from one pixel of a PNG file;
// NaN when the file cannot be read. Also gives the picture's size.
double ShownTimeOfPng(const std::string& path, int* width = nullptr, int* height = nullptr);

// The pixels of a PNG file as RGB bytes, top row first; empty when it cannot be read. Also gives
// the picture's size.
std::vector<uint8_t> ReadPngRgb(const std::string& path, int* width, int* height);

// Writes a width x height JPEG whose four quadrants have the given RGB colours (top left, top
// right, bottom left, bottom right). -> the file's bytes.
std::string QuadrantJpeg(int width, int height, const uint8_t colours[4][3]);

}  // namespace playertest
#endif
