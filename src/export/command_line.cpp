#include "export/command_line.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>

#include "drawing/camera.h"
#include "drawing/shader_loader.h"
#include "export/png_export.h"
#include "export/video_export.h"
#include "io/decimal_number.h"
#include "io/message_text.h"

namespace {

// How an option's text becomes its value: "" once `target` holds it, else
// what is wrong with it, which the usage fault says before the text.
template <typename T>
using Reader = std::function<std::string(const std::string& text, T& target)>;

// The text of a default value as the help shows it.
template <typename T>
std::string defaultText(const T& value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Adds the option `name`, whose text `read` turns into `target` (left as it
// is when the option is not given) and keeps as typed in `typed`, if given,
// for the messages of later checks. A text that `read` refuses is the usage
// fault "<name>: <what is wrong>: <the text as typed>".
template <typename T>
CLI::Option* addNumberOption(CLI::App& command, const std::string& name, T& target,
                             const Reader<T>& read, const std::string& help, const char* type,
                             std::string* typed = nullptr) {
  return command
      .add_option_function<std::string>(
          name,
          [name, &target, read, typed](const std::string& text) {
            const std::string problem = read(text, target);
            if (!problem.empty())
              throw CLI::ValidationError(name, problem + ": " + printable(text));
            if (typed != nullptr) *typed = text;
          },
          help)
      ->type_name(type)
      ->default_str(defaultText(target));
}

// Counts of frames and samples: whole numbers from 0 up to `most`; past it
// the fault is `pastMost`.
Reader<int> count(int most, const std::string& pastMost) {
  return [most, pastMost](const std::string& text, int& target) {
    long long value = 0;
    const NumberFault fault = readWhole(text, 0, most, value);
    if (fault == NumberFault::outOfRange && value == most) return pastMost;
    if (fault != NumberFault::none) return std::string("not a whole number from 0 up");
    target = static_cast<int>(value);
    return std::string();
  };
}
const Reader<int> anyCount = count(INT_MAX, "more than " + std::to_string(INT_MAX));

// A real number that `accepts` takes; any other text, a number or not, is
// `problem`.
template <typename T>
Reader<T> realIn(bool (*accepts)(T), const std::string& problem) {
  return [accepts, problem](const std::string& text, T& target) {
    T value{};
    if (readDecimal(text, value) != NumberFault::none || !accepts(value)) return problem;
    target = value;
    return std::string();
  };
}

// Tilt, zoom and seconds: any number a double holds (the grammar has no
// infinity or NaN, which would leave the camera nowhere).
const Reader<double> anyReal = [](const std::string& text, double& target) {
  const NumberFault fault = readDecimal(text, target);
  return fault == NumberFault::none         ? std::string()
         : fault == NumberFault::outOfRange ? std::string("out of a double's range")
                                            : std::string("not a number");
};

// The glb's width: from a millimetre, where the cells keep an area that a
// float holds, to 100,000 km, past the largest country.
constexpr float leastWidthMetres = 0.001f, mostWidthMetres = 1e8f;
const Reader<float> widthMetres =
    realIn<float>([](float value) { return value >= leastWidthMetres && value <= mostWidthMetres; },
                  "not a width from 0.001 to 1e8 m");

// The stl's lengths and heights within what makes a printable model: a width a
// printer's plate can hold, a base from a hundredth of a millimetre (the
// shortest edge a solid has) up, a sea plane within a thousand map units of the
// viewer's sea (heights of 20,000 km), a smallest feature up to 10 mm.
const Reader<double> widthRange = realIn<double>(
    [](double value) { return value >= 1 && value <= 1000; }, "not a width from 1 to 1000 mm");
const Reader<double> baseRange =
    realIn<double>([](double value) { return value >= 0.01 && value <= 1000; },
                   "not a depth from 0.01 to 1000 mm");
const Reader<float> seaRange = realIn<float>(
    [](float value) { return value >= -1000 && value <= 1000; }, "not a height from -1000 to 1000");
const Reader<double> featureRange = realIn<double>(
    [](double value) { return value >= 0 && value <= 10; }, "not a width from 0 to 10 mm");

// An output's name: "-", which elsewhere means standard output, is refused,
// since the file is written whole under a name in a folder.
CLI::Validator fileName(
    [](const std::string& name) {
      return name == "-" ? std::string(
                               "\"-\" is not a file name: relief-export writes files, "
                               "not standard output")
                         : std::string();
    },
    "");

}  // namespace

void parseSize(const std::string& text, int& width, int& height) {
  if (!readSize(text, width, height)) {
    throw CLI::ValidationError("--size", printable(text) +
                                             " is not WIDTHxHEIGHT in whole pixels from 1 up, "
                                             "such as 2560x1600");
  }
}

void addCommonOptions(CLI::App& command, CommonOptions& options) {
  command.add_option("--data", options.dataFolder, "Folder of villes.csv and fra.geo.json")
      ->type_name("DIR")
      ->capture_default_str();
  addNumberOption(command, "--up", options.up, anyCount, "Frames of the Up key: heights x 1.5 each",
                  "COUNT");
  addNumberOption(command, "--down", options.down, anyCount,
                  "Then frames of Down: heights x 0.75 each", "COUNT");
  addNumberOption(command, "--left", options.left, anyCount,
                  "Then frames of Left: town greys x 0.75 each", "COUNT");
  addNumberOption(command, "--right", options.right, anyCount,
                  "Then frames of Right: town greys x 1.5 each", "COUNT");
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
              throw CLI::ValidationError("--colours",
                                         printable(text) + " is not a colour scheme: " + names);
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

void addLabelOption(CLI::App& command, int& labels) {
  addNumberOption(command, "--labels", labels, anyCount,
                  "Names the N largest towns (by population) beside a dot at their sites; "
                  "0 for none",
                  "N");
}

void addLegendOptions(CLI::App& command, LegendOptions& legend) {
  command.add_flag("--legend", legend.on,
                   "A legend: the title, a scale bar and a north arrow for the view, the "
                   "vertical exaggeration, the colour key and the data's sources");
  command
      .add_option("--title", legend.title,
                  "The legend's title [default: the border's name, else the data folder's]")
      ->type_name("TEXT");
  command.add_flag("--miles", legend.miles, "The scale bar in miles instead of kilometres");
}

void addFramingOptions(CLI::App& command, ViewOptions& view) {
  CLI::Option* fit = command
                         .add_flag("--fit",
                                   "Frames the whole land with a small margin, as without camera "
                                   "options: the camera keeps its turn and tilt and moves nearer "
                                   "or away and aside (not with --zoom)")
                         ->excludes("--zoom");
  CLI::Option* viewerFrame =
      command
          .add_flag("--viewer-frame",
                    "The viewer's frame, as --turn, --tilt and --zoom leave it, instead of the "
                    "whole land framed")
          ->excludes(fit);
  CLI::Option* square = command.add_flag(
      "--square", view.square,
      "The viewer's square: longitude and latitude each fill it, no true shape, in the "
      "viewer's frame unless --fit (as before the true shape, bit for bit)");
  // The land is framed whole unless a camera option, the viewer's frame or
  // the square asks for the viewer's frame, or --fit asks for it all the same.
  const std::vector<const CLI::Option*> viewersFrame = {
      command.get_option("--turn"), command.get_option("--tilt"), command.get_option("--zoom"),
      viewerFrame, square};
  command.final_callback([fit, viewersFrame, &view] {
    view.fit = fit->count() > 0 ||
               std::none_of(viewersFrame.begin(), viewersFrame.end(),
                            [](const CLI::Option* asked) { return asked->count() > 0; });
  });
}

void addViewOptions(CLI::App& command, int& turn, double& tilt, double& zoom) {
  // E's frames beyond a hundred full turns: a count no one means, which would
  // take seconds of float steps.
  addNumberOption(command, "--turn", turn,
                  count(maxTurnFrames,
                        "more than a hundred full turns, at most " + std::to_string(maxTurnFrames)),
                  "Frames of E: the camera turns by pi/1024 each, up to " +
                      std::to_string(maxTurnFrames) + " (a hundred full turns)",
                  "COUNT");
  addNumberOption(command, "--tilt", tilt, anyReal,
                  "Vertical mouse drag in pixels: down (positive) raises the camera, up "
                  "lowers it, within 5 to 85 degrees",
                  "NUMBER");
  addNumberOption(command, "--zoom", zoom, anyReal,
                  "Wheel notches: forward (positive) brings the camera nearer, x 0.9 each, "
                  "within 0.3 to 3 times its start distance",
                  "NUMBER");
}

// The options of the picture that png draws and video draws each frame of:
// the size (its default the subcommand's), the samples, the view.
void addPictureOptions(CLI::App& command, PngOptions& png, const std::string& sizeHelp) {
  command
      .add_option_function<std::string>(
          "--size",
          [&png](const std::string& text) {
            parseSize(text, png.width, png.height);
            png.typedSize = text;
          },
          sizeHelp)
      ->type_name("WxH")
      ->default_str(png.typedSize);
  addNumberOption(command, "--samples", png.samples, anyCount,
                  "Samples per pixel (0: no multisampling)", "COUNT", &png.typedSamples);
  addViewOptions(command, png.view.turn, png.view.tilt, png.view.zoom);
  addFramingOptions(command, png.view);
  addColourOptions(command, png.colouring);
  addLabelOption(command, png.labels);
  addLegendOptions(command, png.legend);
  command
      .add_option("--shaders", png.shaderFolder,
                  std::string("Folder of the two shader files [default: the working folder "
                              "if it holds them, else ") +
                      builtShaders + "]")
      ->type_name("DIR");
}

// The file a subcommand writes, its one positional argument.
void addOutput(CLI::App& command, const std::string& name, std::string& output,
               const std::string& help) {
  command.add_option(name, output, help)->required()->check(fileName);
}

CLI::App* addPngCommand(CLI::App& app, CommonOptions& common, PngOptions& png) {
  CLI::App* command = app.add_subcommand(
      "png", "Renders one frame as the viewer draws it, offscreen, into a PNG file");
  addOutput(*command, "OUT.png", png.output, "The PNG file to write");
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
  addOutput(*command, "OUT.mp4|OUT.gif", video.frame.output, "The video file to write");
  addNumberOption(
      *command, "--seconds", video.seconds, anyReal,
      "Length of the turn, above 0 and up to " + std::to_string(static_cast<int>(maxVideoSeconds)),
      "SECONDS", &video.typedSeconds);
  addNumberOption(*command, "--fps", video.fps, anyCount,
                  "Frames a second, 1 to " + std::to_string(maxVideoFps) + " (" +
                      std::to_string(maxGifFps) + " in a GIF)",
                  "COUNT", &video.typedFps);
  addPictureOptions(
      *command, video.frame,
      "Frame size in pixels, up to " + std::to_string(maxVideoSide) + " a side (even for MP4)");
  addCommonOptions(*command, common);
  return command;
}

CLI::App* addGlbCommand(CLI::App& app, CommonOptions& common, GlbOptions& glb) {
  CLI::App* command = app.add_subcommand(
      "glb", "Writes the mesh as the viewer draws it into a glTF 2.0 binary file (Y up, metres)");
  addOutput(*command, "OUT.glb", glb.output, "The glb file to write");
  addNumberOption(*command, "--width-m", glb.widthMetres, widthMetres,
                  "Metres the map's square measures along its longer side on the ground (the "
                  "sea quad is twice as long), 0.001 to 1e8",
                  "METRES");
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
  addOutput(*command, "OUT.stl", stl.output, "The STL file to write");
  addNumberOption(*command, "--width-mm", stl.widthMm, widthRange,
                  "Length of the land's longest extent, 1 to 1000 mm", "MM");
  addNumberOption(*command, "--base-mm", stl.baseMm, baseRange,
                  "Depth of the flat bottom below the sea plane, 0.01 to 1000 mm", "MM");
  addNumberOption(*command, "--sea-level", stl.seaLevel, seaRange,
                  "Height of the sea plane, in the map's units after the key frames (the "
                  "viewer's sea is at 0, a town's height is its altitude / 20000), -1000 to 1000",
                  "HEIGHT");
  addNumberOption(*command, "--min-feature-mm", stl.minFeatureMm, featureRange,
                  "Nothing thinner than this anywhere: narrower parts, necks and spits go (a "
                  "nozzle's width), 0 to 10 mm",
                  "MM");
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
  addOutput(*command, "OUT.html", html.output, "The HTML file to write");
  addViewOptions(*command, html.view.turn, html.view.tilt, html.view.zoom);
  addFramingOptions(*command, html.view);
  command
      ->add_option("--three", html.threeFolder,
                   "Folder of the three.js package whose modules the page holds")
      ->type_name("DIR")
      ->capture_default_str();
  addColourOptions(*command, html.colouring);
  addLabelOption(*command, html.labels);
  addLegendOptions(*command, html.legend);
  addCommonOptions(*command, common);
  return command;
}
