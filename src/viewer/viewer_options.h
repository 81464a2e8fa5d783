// The viewer's command line and the size of its window: the folder of the
// data files, how the map is drawn, and a size asked for or the one that fits
// the screen. Read before any window opens; a bad command line says the usage
// and opens none.
#pragma once

#include <string>

struct ViewerOptions {
  std::string dataFolder;  // holds villes.csv and fra.geo.json; "" for the working folder
  bool trueShape = false;  // the map in its true shape, as the pictures draw it, not the square
  int width = 0;           // --size, screen coordinates; 0: the window that fits the screen
  int height = 0;
};

// The window's size by default: 2560 x 1600, the shape of the first frame.
constexpr int startWidth = 2560;
constexpr int startHeight = 1600;

// The largest side --size takes: what a GL's viewport reaches everywhere.
constexpr int largestWindowSide = 16384;

// The usage line, said after --help on standard output and after a fault on
// standard error.
extern const char* const viewerUsage;

// Reads `argv`: --help (alone it counts, whatever else is given),
// --true-shape, --size WxH (or --size=WxH), and one data folder at most,
// which must be a folder (or a link to one). Returns true to go on with
// `options`; otherwise the usage or the fault has been said and `status` is
// the exit status: 0 after --help, 2 for a usage fault.
bool readCommandLine(int argc, char** argv, ViewerOptions& options, int& status);

// The window's inside that fits in a work area of `areaWidth` x `areaHeight`
// with a frame of `frameWidth` x `frameHeight` around it (screen
// coordinates): 2560 x 1600 where it fits, else the largest of about that
// shape that does, whole units, at least 1 x 1.
struct WindowSize {
  int width, height;
};
WindowSize fittedWindowSize(int areaWidth, int areaHeight, int frameWidth, int frameHeight);
