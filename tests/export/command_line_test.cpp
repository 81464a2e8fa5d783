// Guards the command line of relief-export png and video: the defaults the help promises,
// sizes taken only as WIDTHxHEIGHT with both from 1 up (no sign, no fraction,
// no overflow into a negative or small number), counts only from 0 up and in
// decimal and E's frames up to a hundred full turns, tilt and zoom only
// finite, and every rejected value a parse error naming its option.
#include "export/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  CommonOptions common;
  PngOptions png;
  VideoOptions video;
};

// Parses `arguments` (after the program's name) as relief-export's main does.
Parsed parse(std::vector<std::string> arguments) {
  CLI::App app("test", "relief-export");
  app.require_subcommand(1);
  Parsed parsed;
  addPngCommand(app, parsed.common, parsed.png);
  addVideoCommand(app, parsed.common, parsed.video);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  app.parse(reversed);  // CLI11 takes a vector in reverse order
  return parsed;
}

TEST(ExportOptions, DefaultsAreTheViewersWindowAndStartView) {
  const Parsed parsed = parse({"png", "out.png"});
  EXPECT_EQ(parsed.png.output, "out.png");
  EXPECT_EQ(parsed.png.width, 2560);
  EXPECT_EQ(parsed.png.height, 1600);
  EXPECT_EQ(parsed.png.samples, 4);
  EXPECT_EQ(parsed.png.view.turn, 0);
  EXPECT_EQ(parsed.png.view.tilt, 0.0);
  EXPECT_EQ(parsed.png.view.zoom, 0.0);
  EXPECT_FALSE(parsed.png.view.square) << "the true shape";
  EXPECT_EQ(parsed.png.shaderFolder, "");
  EXPECT_EQ(parsed.common.dataFolder, ".");
  EXPECT_EQ(parsed.common.up + parsed.common.down + parsed.common.left + parsed.common.right, 0);
  EXPECT_FALSE(parsed.common.verbose);
}

TEST(ExportOptions, EveryOptionReachesItsField) {
  const Parsed parsed =
      parse({"png",    "pic.png", "--size", "3840x2400", "--samples", "0",         "--turn",
             "200",    "--tilt",  "-120.5", "--zoom",    "3",         "--shaders", "sh",
             "--data", "d",       "--up",   "3",         "--down",    "4",         "--left",
             "5",      "--right", "6",      "--verbose", "--square"});
  EXPECT_EQ(parsed.png.width, 3840);
  EXPECT_EQ(parsed.png.height, 2400);
  EXPECT_EQ(parsed.png.samples, 0);
  EXPECT_EQ(parsed.png.view.turn, 200);
  EXPECT_EQ(parsed.png.view.tilt, -120.5);
  EXPECT_EQ(parsed.png.view.zoom, 3.0);
  EXPECT_TRUE(parsed.png.view.square);
  EXPECT_EQ(parsed.png.shaderFolder, "sh");
  EXPECT_EQ(parsed.common.dataFolder, "d");
  EXPECT_EQ(parsed.common.up, 3);
  EXPECT_EQ(parsed.common.down, 4);
  EXPECT_EQ(parsed.common.left, 5);
  EXPECT_EQ(parsed.common.right, 6);
  EXPECT_TRUE(parsed.common.verbose);
}

TEST(ExportOptions, VideoTakesThePicturesOptionsAndItsOwn) {
  Parsed parsed = parse({"video", "turn.mp4"});
  EXPECT_EQ(parsed.video.frame.output, "turn.mp4");
  EXPECT_EQ(parsed.video.frame.width, 1280);
  EXPECT_EQ(parsed.video.frame.height, 800);
  EXPECT_EQ(parsed.video.frame.samples, 4);
  EXPECT_EQ(parsed.video.seconds, 12.0);
  EXPECT_EQ(parsed.video.fps, 30);
  parsed = parse({"video",     "t.gif",  "--seconds", "2.5",    "--fps",     "015",    "--size",
                  "640x400",   "--turn", "512",       "--tilt", "-40",       "--zoom", "1.5",
                  "--samples", "0",      "--up",      "2",      "--shaders", "sh"});
  EXPECT_EQ(parsed.video.seconds, 2.5);
  EXPECT_EQ(parsed.video.fps, 15) << "decimal";
  EXPECT_EQ(parsed.video.frame.width, 640);
  EXPECT_EQ(parsed.video.frame.height, 400);
  EXPECT_EQ(parsed.video.frame.view.turn, 512);
  EXPECT_EQ(parsed.video.frame.view.tilt, -40.0);
  EXPECT_EQ(parsed.video.frame.view.zoom, 1.5);
  EXPECT_EQ(parsed.video.frame.samples, 0);
  EXPECT_EQ(parsed.video.frame.shaderFolder, "sh");
  EXPECT_EQ(parsed.common.up, 2);
}

TEST(ExportOptions, SizesTakenWhole) {
  struct Case {
    const char* text;
    int width, height;
  };
  const Case cases[] = {{"1x1", 1, 1}, {"16384x16384", 16384, 16384}, {"007x5", 7, 5}};
  for (const Case& c : cases) {
    int width = 0, height = 0;
    parseSize(c.text, width, height);
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
}

// A hundred full turns of E is the most: no period in floats folds more.
TEST(ExportOptions, TurnUpToAHundredFullTurns) {
  EXPECT_EQ(parse({"png", "o.png", "--turn", "204800"}).png.view.turn, 204800);
}

// CLI11 alone reads 010 as octal 8 and 0x10 as 16.
TEST(ExportOptions, CountsAreDecimal) {
  const Parsed parsed = parse({"png", "o.png", "--turn", "010", "--up", "0010", "--samples", "08",
                               "--down", "00", "--left", "012", "--right", "0"});
  EXPECT_EQ(parsed.png.view.turn, 10);
  EXPECT_EQ(parsed.common.up, 10);
  EXPECT_EQ(parsed.png.samples, 8);
  EXPECT_EQ(parsed.common.down, 0);
  EXPECT_EQ(parsed.common.left, 12);
  EXPECT_EQ(parsed.common.right, 0);
}

TEST(ExportOptions, RejectedValuesAreParseErrorsNamingTheOption) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;  // in the error's message
  };
  const Case cases[] = {
      {{"png", "o.png", "--size", "0x10"}, "--size"},
      {{"png", "o.png", "--size", "10x0"}, "--size"},
      {{"png", "o.png", "--size", "abc"}, "--size"},
      {{"png", "o.png", "--size", "10x"}, "--size"},
      {{"png", "o.png", "--size", "x10"}, "--size"},
      {{"png", "o.png", "--size", "10x10x10"}, "--size"},
      {{"png", "o.png", "--size", "-5x10"}, "--size"},
      {{"png", "o.png", "--size", "+5x10"}, "--size"},
      {{"png", "o.png", "--size", "1.5x10"}, "--size"},
      {{"png", "o.png", "--size", "10 x10"}, "--size"},
      {{"png", "o.png", "--size", "4294967297x10"}, "--size"},  // 2^32 + 1 would wrap to 1
      {{"png", "o.png", "--up", "-1"}, "--up"},
      {{"png", "o.png", "--down", "abc"}, "--down"},
      {{"png", "o.png", "--left", "1.5"}, "--left"},
      {{"png", "o.png", "--right", "99999999999"}, "--right"},
      {{"png", "o.png", "--turn", "-3"}, "--turn"},
      {{"png", "o.png", "--turn", "0x10"}, "--turn"},
      {{"png", "o.png", "--turn", "204801"},
       "--turn: more than a hundred full turns, at most 204800"},
      {{"png", "o.png", "--turn", "2147483647"}, "at most 204800"},
      {{"png", "o.png", "--up", "+3"}, "--up"},
      {{"png", "o.png", "--up", " 3"}, "--up"},
      {{"png", "o.png", "--samples", "-4"}, "--samples"},
      {{"png", "o.png", "--tilt", "nan"}, "--tilt"},
      {{"png", "o.png", "--zoom", "inf"}, "--zoom"},
      {{"png", "o.png", "--frob"}, "--frob"},
      {{"png"}, "OUT.png"},
      {{"video"}, "OUT.mp4|OUT.gif"},
      {{"video", "v.mp4", "--fps", "1.5"}, "--fps"},
      {{"video", "v.mp4", "--fps", "-3"}, "--fps"},
      {{"video", "v.mp4", "--seconds", "nan"}, "--seconds"},
      {{"video", "v.mp4", "--seconds", "ten"}, "--seconds"},
      {{}, "subcommand"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    try {
      parse(c.arguments);
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const CLI::ParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
          << joined << "-> " << e.what();
    }
  }
}

}  // namespace

// html shares png's view options, with their checks, and adds the three.js folder.
TEST(ExportOptions, HtmlTakesTheViewOptionsAndTheThreeFolder) {
  const auto parseHtml = [](std::vector<std::string> arguments) {
    CLI::App app("test", "relief-export");
    app.require_subcommand(1);
    CommonOptions common;
    HtmlOptions html;
    addHtmlCommand(app, common, html);
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    app.parse(reversed);
    return html;
  };
  const HtmlOptions defaults = parseHtml({"html", "map.html"});
  EXPECT_EQ(defaults.output, "map.html");
  EXPECT_EQ(defaults.view.turn, 0);
  EXPECT_EQ(defaults.view.tilt, 0.0);
  EXPECT_EQ(defaults.view.zoom, 0.0);
  EXPECT_FALSE(defaults.view.square);
  EXPECT_EQ(defaults.threeFolder, builtThree);
  const HtmlOptions given = parseHtml({"html", "m.html", "--turn", "010", "--tilt", "-60", "--zoom",
                                       "2.5", "--three", "vendor/three", "--square"});
  EXPECT_EQ(given.view.turn, 10);
  EXPECT_EQ(given.view.tilt, -60.0);
  EXPECT_EQ(given.view.zoom, 2.5);
  EXPECT_EQ(given.threeFolder, "vendor/three");
  EXPECT_TRUE(given.view.square);
  EXPECT_THROW(parseHtml({"html", "m.html", "--turn", "204801"}), CLI::ValidationError);
}
