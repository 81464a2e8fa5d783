#include "export/command_line.h"

#include <charconv>
#include <cmath>

#include "drawing/camera.h"
#include "drawing/shader_loader.h"
#include "export/png_export.h"
#include "export/video_export.h"

namespace {

// A whole number in decimal, all of `text`: no blank, no plus sign, and 010
// is ten.
bool parseWhole(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && stop == end;
}

// One whole number of pixels, at least 1.
bool parsePixels(const std::string& text, int& value) {
  return parseWhole(text, value) && value >= 1;
}

// Tilt and zoom are real numbers, but not infinite or NaN, which would leave
// the camera nowhere.
const CLI::Validator finiteNumber = numberCheck<double>(
    [](double value) { return std::isfinite(value); }, "not a finite number", "FINITE");

// Frame and sample counts: whole numbers from 0 up, in decimal. CLI11 reads
// integers in the C library's base 0, where 010 is octal 8 and 0x10 is 16;
// the text is read here and handed on without leading zeros.
const CLI::Validator count(
    [](std::string& text) {
      int value = 0;
      if (!parseWhole(text, value) || value < 0) return "not a whole number from 0 up: " + text;
      text = std::to_string(value);
      return std::string();
    },
    "COUNT");

// E's frames beyond a hundred full turns: a count no one means, which would
// take seconds of float steps.
const CLI::Validator turnLimit = numberCheck<int>(
    [](int value) { return value <= maxTurnFrames; },
    "more than a hundred full turns, at most " + std::to_string(maxTurnFrames), "");

// The glb's width is a length: a float above 0 and finite.
const CLI::Validator positiveMetres =
    numberCheck<float>([](float value) { return std::isfinite(value) && value > 0.0f; },
                       "not a finite number above 0", "METRES");

// The stl's lengths and heights within what makes a printable model: a width a
// printer's plate can hold, a base from a hundredth of a millimetre (the
// shortest edge a solid has) up, a sea plane within a thousand map units of the
// viewer's sea (heights of 20,000 km), a smallest feature up to 10 mm.
const CLI::Validator widthRange =
    numberCheck<double>([](double value) { return value >= 1 && value <= 1000; },
                        "not a width from 1 to 1000 mm", "MM");
const CLI::Validator baseRange =
    numberCheck<double>([](double value) { return value >= 0.01 && value <= 1000; },
                        "not a depth from 0.01 to 1000 mm", "MM");
const CLI::Validator seaRange =
    numberCheck<float>([](float value) { return value >= -1000 && value <= 1000; },
                       "not a height from -1000 to 1000", "HEIGHT");
const CLI::Validator featureRange = numberCheck<double>(
    [](double value) { return value >= 0 && value <= 10; }, "not a width from 0 to 10 mm", "MM");

}  // namespace

void parseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos || !parsePixels(text.substr(0, x), width) ||
      !parsePixels(text.substr(x + 1), height)) {
    throw CLI::ValidationError("--size", text +
                                             " is not WIDTHxHEIGHT in whole pixels from 1 up, "
                                             "such as 2560x1600");
  }
}

void addCommonOptions(CLI::App& command, CommonOptions& options) {
  command.add_option("--data", options.dataFolder, "Folder of villes.csv and fra.geo.json")
      ->type_name("DIR")
      ->capture_default_str();
  command.add_option("--up", options.up, "Frames of the Up key: heights x 1.5 each")
      ->transform(count)
      ->capture_default_str();
  command.add_option("--down", options.down, "Then frames of Down: heights x 0.75 each")
      ->transform(count)
      ->capture_default_str();
  command.add_option("--left", options.left, "Then frames of Left: town greys x 0.75 each")
      ->transform(count)
      ->capture_default_str();
  command.add_option("--right", options.right, "Then frames of Right: town greys x 1.5 each")
      ->transform(count)
      ->capture_default_str();
  command.add_flag("--verbose", options.verbose,
                   "Also the data preparation's own lines, on standard error");
}

void addColourOptions(CLI::App& command, MeshColouring& colouring) {
  std::string names;
  for (ColourScheme scheme : colourSchemes) {
    names += std::string(names.empty() ? "" : ", ") + schemeName(scheme);
  }
  command
      .add_option_function<std::string>(
          "--colours",
          [&colouring, names](const std::string& text) {
            if (!schemeNamed(text, colouring.scheme)) {
              throw CLI::ValidationError("--colours", text + " is not a colour scheme: " + names);
            }
          },
          "The colours: population (the towns' grey, the default), terrain (hypsometric "
          "tints by altitude, the sea blue by depth) or cividis (a colour-blind-safe ramp by "
          "altitude)")
      ->type_name("SCHEME")
      ->default_str(schemeName(colouring.scheme));
  command.add_flag(
      "--no-tint", [&colouring](std::int64_t) { colouring.tint = false; },
      "No random light tint on the cells' corners");
}

void addFramingOptions(CLI::App& command, ViewOptions& view) {
  command
      .add_flag("--fit", view.fit,
                "Frames the whole land with a small margin: the camera keeps its turn and "
                "tilt and moves nearer or away and aside (instead of --zoom)")
      ->excludes("--zoom");
  command.add_flag("--square", view.square,
                   "The viewer's square: longitude and latitude each fill it, no true shape "
                   "(as before this shape, bit for bit)");
}

void addViewOptions(CLI::App& command, int& turn, double& tilt, double& zoom) {
  command
      .add_option("--turn", turn,
                  "Frames of E: the camera turns by pi/1024 each, up to " +
                      std::to_string(maxTurnFrames) + " (a hundred full turns)")
      ->transform(count)
      ->check(turnLimit)
      ->capture_default_str();
  command
      .add_option("--tilt", tilt,
                  "Vertical mouse drag in pixels: down (positive) raises the camera, up "
                  "lowers it, within 5 to 85 degrees")
      ->check(finiteNumber)
      ->capture_default_str();
  command
      .add_option("--zoom", zoom,
                  "Wheel notches: forward (positive) brings the camera nearer, x 0.9 each, "
                  "within 0.3 to 3 times its start distance")
      ->check(finiteNumber)
      ->capture_default_str();
}

// The options of the picture that png draws and video draws each frame of:
// the size (its default the subcommand's), the samples, the view.
void addPictureOptions(CLI::App& command, PngOptions& png, const std::string& sizeHelp) {
  command
      .add_option_function<std::string>(
          "--size", [&png](const std::string& text) { parseSize(text, png.width, png.height); },
          sizeHelp)
      ->type_name("WxH")
      ->default_str(std::to_string(png.width) + "x" + std::to_string(png.height));
  command.add_option("--samples", png.samples, "Samples per pixel (0: no multisampling)")
      ->transform(count)
      ->capture_default_str();
  addViewOptions(command, png.view.turn, png.view.tilt, png.view.zoom);
  addFramingOptions(command, png.view);
  addColourOptions(command, png.colouring);
  command
      .add_option("--shaders", png.shaderFolder,
                  std::string("Folder of the two shader files [default: the working folder "
                              "if it holds them, else ") +
                      builtShaders + "]")
      ->type_name("DIR");
}

CLI::App* addPngCommand(CLI::App& app, CommonOptions& common, PngOptions& png) {
  CLI::App* command = app.add_subcommand(
      "png", "Renders one frame as the viewer draws it, offscreen, into a PNG file");
  command->add_option("OUT.png", png.output, "The PNG file to write")->required();
  addPictureOptions(*command, png,
                    "Picture size in pixels, up to " + std::to_string(maxPictureSide) +
                        " a side (drawn in tiles)");
  addCommonOptions(*command, common);
  return command;
}

CLI::App* addVideoCommand(CLI::App& app, CommonOptions& common, VideoOptions& video) {
  CLI::App* command = app.add_subcommand(
      "video",
      "Renders the camera's turn once around the map, as E turns it, into an MP4 (H.264) or a "
      "GIF file, by ffmpeg; the first frame is png's picture of the same options");
  command->add_option("OUT.mp4|OUT.gif", video.frame.output, "The video file to write")->required();
  command
      ->add_option("--seconds", video.seconds,
                   "Length of the turn, above 0 and up to " +
                       std::to_string(static_cast<int>(maxVideoSeconds)))
      ->check(finiteNumber)
      ->capture_default_str();
  command
      ->add_option("--fps", video.fps,
                   "Frames a second, 1 to " + std::to_string(maxVideoFps) + " (" +
                       std::to_string(maxGifFps) + " in a GIF)")
      ->transform(count)
      ->capture_default_str();
  addPictureOptions(
      *command, video.frame,
      "Frame size in pixels, up to " + std::to_string(maxVideoSide) + " a side (even for MP4)");
  addCommonOptions(*command, common);
  return command;
}

CLI::App* addGlbCommand(CLI::App& app, CommonOptions& common, GlbOptions& glb) {
  CLI::App* command = app.add_subcommand(
      "glb", "Writes the mesh as the viewer draws it into a glTF 2.0 binary file (Y up, metres)");
  command->add_option("OUT.glb", glb.output, "The glb file to write")->required();
  command
      ->add_option("--width-m", glb.widthMetres,
                   "Metres the map's square measures along its longer side on the ground (the "
                   "sea quad is twice as long)")
      ->check(positiveMetres)
      ->capture_default_str();
  command->add_flag("--square", glb.square,
                    "The viewer's square: longitude and latitude each fill it, no true ratio");
  addColourOptions(*command, glb.colouring);
  addCommonOptions(*command, common);
  return command;
}

CLI::App* addStlCommand(CLI::App& app, CommonOptions& common, StlOptions& stl) {
  CLI::App* command = app.add_subcommand(
      "stl",
      "Writes the land above the sea plane as a closed solid for a 3D printer, binary STL in "
      "millimetres");
  command->add_option("OUT.stl", stl.output, "The STL file to write")->required();
  command
      ->add_option("--width-mm", stl.widthMm, "Length of the land's longest extent, 1 to 1000 mm")
      ->check(widthRange)
      ->capture_default_str();
  command
      ->add_option("--base-mm", stl.baseMm,
                   "Depth of the flat bottom below the sea plane, 0.01 to 1000 mm")
      ->check(baseRange)
      ->capture_default_str();
  command
      ->add_option("--sea-level", stl.seaLevel,
                   "Height of the sea plane, in the map's units after the key frames (the "
                   "viewer's sea is at 0, a town's height is its altitude / 20000), -1000 to 1000")
      ->check(seaRange)
      ->capture_default_str();
  command
      ->add_option("--min-feature-mm", stl.minFeatureMm,
                   "Parts thinner than this are left out (a nozzle's width), 0 to 10 mm")
      ->check(featureRange)
      ->capture_default_str();
  command->add_flag("--plate", stl.plate,
                    "All land on one rectangular plate instead of a solid per island");
  command->add_flag("--square", stl.square,
                    "The viewer's square: longitude and latitude each fill it, no true ratio");
  addCommonOptions(*command, common);
  return command;
}

CLI::App* addHtmlCommand(CLI::App& app, CommonOptions& common, HtmlOptions& html) {
  CLI::App* command = app.add_subcommand(
      "html",
      "Writes the map as one web page that opens from disk without a network: three.js turns "
      "it by mouse and touch");
  command->add_option("OUT.html", html.output, "The HTML file to write")->required();
  addViewOptions(*command, html.view.turn, html.view.tilt, html.view.zoom);
  command->add_flag("--square", html.view.square,
                    "The viewer's square: longitude and latitude each fill it, no true shape "
                    "(as before this shape, bit for bit)");
  command
      ->add_option("--three", html.threeFolder,
                   "Folder of the three.js package whose modules the page holds")
      ->type_name("DIR")
      ->capture_default_str();
  addColourOptions(*command, html.colouring);
  addCommonOptions(*command, common);
  return command;
}
