// The option values of relief-export, as the command line (command_line.h) fills
// them: the options every subcommand shares (the data folder, the arrow keys'
// frames, --verbose), the first view's, the png and video subcommands' own,
// and the error that marks a usage fault found after parsing (a size past what
// the GL can draw). No parser here, so the stages that read the values compile
// without CLI11.
#pragma once

#include <stdexcept>
#include <string>

#include "mesh/colour_scheme.h"

// The options of every subcommand: where the data is, and the scales as the
// viewer's arrow keys reach them when each is held so many frames. The
// subcommands that colour the map keep their colouring with their own options.
struct CommonOptions {
  std::string dataFolder = ".";  // holds villes.csv and fra.geo.json
  int up = 0;                    // frames of Up (heights x 1.5), then
  int down = 0;                  // frames of Down (heights x 0.75), then
  int left = 0;                  // frames of Left (greys x 0.75), then
  int right = 0;                 // frames of Right (greys x 1.5)
  bool verbose = false;          // the data preparation's own lines, on standard error
};

// The first view of a picture, of the video's first frame and of the page:
// the viewer's E key, drag and wheel, whether the land is framed whole, and
// the map's shape.
struct ViewOptions {
  int turn = 0;         // frames of E, each turning the camera by dangle
  double tilt = 0.0;    // pixels of a vertical drag, down raises the camera
  double zoom = 0.0;    // wheel notches, forward brings the camera nearer
  bool fit = true;      // the eye slid so that the whole land fills the picture (not with zoom)
  bool square = false;  // the viewer's square instead of the map's true shape
};

// The legend of a picture or a page: whether there is one, its title
// instead of the border's name, and its scale in miles instead of km.
struct LegendOptions {
  bool on = false;
  std::string title;  // "": the name of the border file's first feature, else the folder's
  bool miles = false;
};

// The options of `png`.
struct PngOptions {
  std::string output;  // the PNG file to write
  int width = 2560;    // pixels, as the viewer's window
  int height = 1600;   // pixels
  int samples = 4;     // multisampling, as the viewer's window; 0 for none
  ViewOptions view;
  MeshColouring colouring;  // the colour scheme, and whether the corners carry their tint
  std::string
      shaderFolder;  // empty: the working folder if it holds both shaders, else builtShaders
  // The size and the samples as typed, for the messages of the checks made
  // once the format and the GL are known.
  std::string typedSize = "2560x1600";
  std::string typedSamples = "4";
  int labels = 0;  // the largest towns whose names are written on the picture
  LegendOptions legend;
};

// The options of `video`: its frames are pictures as `png` draws them, the
// first one exactly the picture of the same options, and the camera turns once
// around the map over the video.
inline PngOptions videoFrameDefaults() {
  PngOptions frame;
  frame.width = 1280;
  frame.height = 800;
  frame.typedSize = "1280x800";
  return frame;
}
struct VideoOptions {
  PngOptions frame = videoFrameDefaults();  // frame.output is the video file
  double seconds = 12.0;                    // of one full turn
  int fps = 30;                             // frames a second
  std::string typedSeconds = "12";          // --seconds and --fps as typed, for messages
  std::string typedFps = "30";
};

// A usage fault found once the GL is there (its limits); exit status 2 like a
// parse error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
