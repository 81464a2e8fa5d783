// Command line of relief-export, parsed with CLI11: the options every
// subcommand shares (the data folder, the arrow keys' frames, --verbose), the
// png subcommand's own, and the error that marks a usage fault found after
// parsing (a size past what the GL can draw).
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>

// The options of every subcommand: where the data is, and the scales as the
// viewer's arrow keys reach them when each is held so many frames.
struct CommonOptions {
  std::string dataFolder = ".";  // holds villes.csv and fra.geo.json
  int up = 0;                    // frames of Up (heights x 1.5), then
  int down = 0;                  // frames of Down (heights x 0.75), then
  int left = 0;                  // frames of Left (greys x 0.75), then
  int right = 0;                 // frames of Right (greys x 1.5)
  bool verbose = false;          // the data preparation's own lines, on standard error
};

// The options of `png`.
struct PngOptions {
  std::string output;  // the PNG file to write
  int width = 2560;    // pixels, as the viewer's window
  int height = 1600;   // pixels
  int samples = 4;     // multisampling, as the viewer's window; 0 for none
  int turn = 0;        // frames of E, each turning the camera by dangle
  double tilt = 0.0;   // pixels of a vertical drag, down raises the camera
  double zoom = 0.0;   // wheel notches, forward brings the camera nearer
  std::string
      shaderFolder;  // empty: the working folder if it holds both shaders, else builtShaders
};

// The shaders folder of the source tree the program was built from.
extern const char* const builtShaders;

// A check of an option's text: it must read as a T for which `accepts` holds;
// otherwise the error is "<problem>: <text>". `name` stands for the value in
// the help.
template <typename T>
CLI::Validator numberCheck(bool (*accepts)(T), const std::string& problem,
                           const std::string& name) {
  return CLI::Validator(
      [accepts, problem](const std::string& text) {
        T value{};
        return CLI::detail::lexical_cast(text, value) && accepts(value) ? std::string()
                                                                        : problem + ": " + text;
      },
      name);
}

// Adds the common options to a subcommand.
void addCommonOptions(CLI::App& command, CommonOptions& options);

// Adds the `png` subcommand with the common options and its own; returns it.
CLI::App* addPngCommand(CLI::App& app, CommonOptions& common, PngOptions& png);

// "WIDTHxHEIGHT" in pixels, both from 1 up; anything else throws
// CLI::ValidationError naming what is wrong.
void parseSize(const std::string& text, int& width, int& height);

// A usage fault found once the GL is there (its limits); exit status 2 like a
// parse error.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
