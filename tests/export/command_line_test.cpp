// Guards the command line of relief-export: the defaults the help promises,
// the land framed whole unless the viewer's frame is asked for, every number
// option read by the one grammar of numbers (the data files'), sizes as
// WIDTHxHEIGHT with both whole from 1 up (no fraction, no overflow into a
// negative or small number), counts only from 0 up and in decimal and E's
// frames up to a hundred full turns, an output never named "-", and every
// rejected value a parse error naming its option and echoing the text as
// typed.
#include "export/command_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// One slot for each subcommand's options beside the shared ones. A parse fills `common` and the
// struct of the command it was given; the other structs stay as they were built, so a test has to
// read the slot of the command it ran.
struct Parsed {
  CommonOptions common;
  PngOptions png;
  VideoOptions video;
  GlbOptions glb;
  StlOptions stl;
  HtmlOptions html;
};

// Parses `arguments` (after the program's name) as relief-export's main does.
Parsed parse(std::vector<std::string> arguments) {
  // Built afresh on each call, so that no option seen in one parse counts in the next.
  CLI::App app("test", "relief-export");
  // Exactly one subcommand has to be given. This is what turns the empty argument list in
  // RejectedValuesAreParseErrorsNamingTheOption into an error that speaks of a subcommand.
  app.require_subcommand(1);
  Parsed parsed;
  // The five commands are bound to one `common` but each to its own struct. The options write into
  // `parsed` during app.parse, so it has to stay in place until that call is over; it is returned
  // only afterwards.
  addPngCommand(app, parsed.common, parsed.png);
  addVideoCommand(app, parsed.common, parsed.video);
  addGlbCommand(app, parsed.common, parsed.glb);
  addStlCommand(app, parsed.common, parsed.stl);
  addHtmlCommand(app, parsed.common, parsed.html);
  // The parser takes its next argument from the back: {"png", "out.png"} is handed over as
  // {"out.png", "png"}, and png is met first.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  // A rejected command line leaves here as a CLI::ParseError, which is not caught: the tests of
  // refusals depend on it reaching them.
  app.parse(reversed);  // CLI11 takes a vector in reverse order
  return parsed;
}

// Only the output is given, so each other value is what the command has when its option is absent.
// The zeros and whole numbers are exact in floating point and can be compared with EXPECT_EQ.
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
  EXPECT_TRUE(parsed.png.view.fit) << "framed whole";
  EXPECT_EQ(parsed.png.shaderFolder, "");
  EXPECT_EQ(parsed.common.dataFolder, ".");
  // The sum is compared once for the four counts; each of them is refused below 0 when typed.
  EXPECT_EQ(parsed.common.up + parsed.common.down + parsed.common.left + parsed.common.right, 0);
  EXPECT_FALSE(parsed.common.verbose);
}

// The values differ from the defaults checked above, so an option that never reached its field
// would show. The four sides get 3, 4, 5 and 6, so two of them exchanged would show as well.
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
  // The text starts with a minus and still has to be taken as the value of --tilt, not as another
  // option. -120.5 is exact in binary, so no tolerance is needed.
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

// The picture's options lie in video.frame with defaults of their own size, 1280x800 against png's
// 2560x1600; only the length and the rate are the video's own.
TEST(ExportOptions, VideoTakesThePicturesOptionsAndItsOwn) {
  Parsed parsed = parse({"video", "turn.mp4"});
  EXPECT_EQ(parsed.video.frame.output, "turn.mp4");
  EXPECT_EQ(parsed.video.frame.width, 1280);
  EXPECT_EQ(parsed.video.frame.height, 800);
  EXPECT_EQ(parsed.video.frame.samples, 4);
  EXPECT_EQ(parsed.video.seconds, 12.0);
  EXPECT_EQ(parsed.video.fps, 30);
  // Replaces the whole struct with that of a new parse, so nothing from the first command line is
  // left in the fields checked below.
  parsed = parse({"video",     "t.gif",  "--seconds", "2.5",    "--fps",     "015",    "--size",
                  "640x400",   "--turn", "512",       "--tilt", "-40",       "--zoom", "1.5",
                  "--samples", "0",      "--up",      "2",      "--shaders", "sh"});
  EXPECT_EQ(parsed.video.seconds, 2.5);
  // Read as octal, 015 would be 13.
  EXPECT_EQ(parsed.video.fps, 15) << "decimal";
  EXPECT_EQ(parsed.video.frame.width, 640);
  EXPECT_EQ(parsed.video.frame.height, 400);
  EXPECT_EQ(parsed.video.frame.view.turn, 512);
  EXPECT_EQ(parsed.video.frame.view.tilt, -40.0);
  EXPECT_EQ(parsed.video.frame.view.zoom, 1.5);
  EXPECT_EQ(parsed.video.frame.samples, 0);
  EXPECT_EQ(parsed.video.frame.shaderFolder, "sh");
  // A shared option typed after the subcommand lands in `common`, not in the video's struct.
  EXPECT_EQ(parsed.common.up, 2);
}

TEST(ExportOptions, SizesTakenWhole) {
  struct Case {
    const char* text;
    int width, height;
  };
  // Each side of the x is read by itself as a number: 1e3x5e2 gives 1000 and 500, blanks and a
  // plus are allowed on either side, and 2.0 passes because its value is whole. 4294967297 is 2^32
  // + 1, which cut to 32 bits would become 1, a plausible size; expecting INT_MAX shows that the
  // value is held at the top instead of wrapping.
  const Case cases[] = {{"1x1", 1, 1},
                        {"16384x16384", 16384, 16384},
                        {"007x5", 7, 5},
                        {"1e3x5e2", 1000, 500},
                        {" 64 x+40 ", 64, 40},
                        {"2.0x2", 2, 2},
                        // Past what an int holds: the largest int, which every limit refuses.
                        {"99999999999999999999x1", INT_MAX, 1},
                        {"4294967297x10", INT_MAX, 10}};
  for (const Case& c : cases) {
    // Starts from 0, which no row expects, so a side that parseSize left unset would be noticed.
    int width = 0, height = 0;
    parseSize(c.text, width, height);
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(height, c.height) << c.text;
  }
}

// Every number option reads its text by the data files' grammar: blanks
// around it, a sign, a point, an exponent; a whole number however written.
TEST(ExportOptions, EveryNumberTakesTheOneGrammar) {
  // `field` picks the option's field out of the parsed struct. The lambdas capture nothing, so
  // they convert to plain function pointers, and returning double lets one table serve int, float
  // and double fields: the factor 1.0 widens an int or a float without loss.
  struct Case {
    std::vector<std::string> arguments;
    double (*field)(const Parsed&);
    double value;
  };
  // An expected value has to be rounded to its field's own type. The float width is compared with
  // 0.001f, since that float widened to double is not the double 0.001, while the base depth is
  // compared with the double 0.01. The glb rows 0.001 and 1e8 are also the ends of the accepted
  // range, both included.
  const Case cases[] = {
      {{"png", "o.png", "--up", " 5"}, [](const Parsed& p) { return 1.0 * p.common.up; }, 5},
      {{"png", "o.png", "--up", "+5\t"}, [](const Parsed& p) { return 1.0 * p.common.up; }, 5},
      {{"png", "o.png", "--down", "50e-1"}, [](const Parsed& p) { return 1.0 * p.common.down; }, 5},
      {{"png", "o.png", "--samples", "8.0"},
       [](const Parsed& p) { return 1.0 * p.png.samples; },
       8},
      {{"png", "o.png", "--turn", "2.048e3"},
       [](const Parsed& p) { return 1.0 * p.png.view.turn; },
       2048},
      {{"png", "o.png", "--tilt", "-.5"}, [](const Parsed& p) { return p.png.view.tilt; }, -0.5},
      {{"png", "o.png", "--zoom", " 1E1 "}, [](const Parsed& p) { return p.png.view.zoom; }, 10},
      {{"video", "v.mp4", "--seconds", "1.5e1"},
       [](const Parsed& p) { return p.video.seconds; },
       15},
      {{"video", "v.mp4", "--fps", "025"}, [](const Parsed& p) { return 1.0 * p.video.fps; }, 25},
      {{"stl", "s.stl", "--width-mm", " 5"}, [](const Parsed& p) { return p.stl.widthMm; }, 5},
      {{"stl", "s.stl", "--base-mm", "1e-2"}, [](const Parsed& p) { return p.stl.baseMm; }, 0.01},
      {{"stl", "s.stl", "--sea-level", "-0.25"},
       [](const Parsed& p) { return 1.0 * p.stl.seaLevel; },
       -0.25},
      {{"stl", "s.stl", "--min-feature-mm", "0"},
       [](const Parsed& p) { return p.stl.minFeatureMm; },
       0},
      {{"glb", "g.glb", "--width-m", "1e8"},
       [](const Parsed& p) { return 1.0 * p.glb.widthMetres; },
       1e8},
      {{"glb", "g.glb", "--width-m", "0.001"},
       [](const Parsed& p) { return 1.0 * p.glb.widthMetres; },
       0.001f},
      {{"html", "m.html", "--turn", "1e2"},
       [](const Parsed& p) { return 1.0 * p.html.view.turn; },
       100},
  };
  for (const Case& c : cases) {
    // Elements 2 and 3 are the option and its text, so each row needs all four: command, output,
    // option, value.
    SCOPED_TRACE(c.arguments[2] + " " + c.arguments[3]);
    EXPECT_EQ(c.field(parse(c.arguments)), c.value);
  }
}

// A float option's text is rounded once, to the float, not through a double.
TEST(ExportOptions, FloatOptionsAreRoundedOnce) {
  // Half-way between two floats but for the last digit: rounding to a double
  // first would land on the half-way point and then round to even.
  const std::string text = "1.00000005960464477539062500000001";
  // The text lies just above 1 + 2^-24, half-way between the floats 1 and 1 + 2^-23. Rounded
  // straight to float it goes up to 1.00000012; by way of a double the last digit is lost, the tie
  // goes to the even neighbour, and the result would be 1.
  EXPECT_EQ(parse({"stl", "s.stl", "--sea-level", text}).stl.seaLevel, 1.00000012f);
}

// Framed whole by default, the viewer's frame when a camera option, the
// viewer's frame or the square asks for it, and --fit beside any of them but
// --zoom and --viewer-frame.
TEST(ExportOptions, TheLandIsFramedWholeUnlessTheViewersFrameIsAsked) {
  struct Case {
    std::vector<std::string> options;
    bool fit;
  };
  // The row with --turn 0 gives the default value and still expects the viewer's frame: what
  // counts is that the option was typed, not its value. Extents and size leave the framing alone,
  // and an explicit --fit wins over --square, --turn and --tilt.
  const Case cases[] = {
      {{}, true},
      {{"--up", "2", "--size", "640x400"}, true},
      {{"--turn", "0"}, false},
      {{"--tilt", "5"}, false},
      {{"--zoom", "1"}, false},
      {{"--viewer-frame"}, false},
      {{"--square"}, false},
      {{"--square", "--fit"}, true},
      {{"--turn", "512", "--tilt", "-60", "--fit"}, true},
  };
  for (const Case& c : cases) {
    for (const char* command : {"png", "video"}) {
      // `command` is a pointer to characters, so it is compared through std::string; a bare ==
      // with the literal would compare addresses.
      std::vector<std::string> arguments = {command,
                                            command == std::string("png") ? "o.png" : "o.mp4"};
      arguments.insert(arguments.end(), c.options.begin(), c.options.end());
      const Parsed parsed = parse(arguments);
      // Takes the view of the command that was run. The other one was not touched by this parse,
      // and checking it would only test a default.
      const ViewOptions& view =
          command == std::string("png") ? parsed.png.view : parsed.video.frame.view;
      std::string joined;
      for (const std::string& argument : arguments) joined += argument + " ";
      EXPECT_EQ(view.fit, c.fit) << joined;
    }
  }
  // The first list spells out its type so that the compiler can deduce the element type of the
  // outer braces; the second then converts to it.
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--fit", "--zoom", "1"}, {"--fit", "--viewer-frame"}}) {
    std::vector<std::string> arguments = {"png", "o.png"};
    arguments.insert(arguments.end(), refused.begin(), refused.end());
    // ExcludesError is narrower than ParseError: the refusal has to come from the clash of the two
    // options, not from a bad value. The label is the option that clashes with --fit.
    EXPECT_THROW(parse(arguments), CLI::ExcludesError) << refused[1];
  }
}

// A hundred full turns of E is the most: no period in floats folds more.
TEST(ExportOptions, TurnUpToAHundredFullTurns) {
  // The limit itself is accepted: 100 turns of 2048 steps are 204800. The table of rejected values
  // holds the next number, 204801.
  EXPECT_EQ(parse({"png", "o.png", "--turn", "204800"}).png.view.turn, 204800);
}

// CLI11 alone reads 010 as octal 8 and 0x10 as 16.
TEST(ExportOptions, CountsAreDecimal) {
  // Read as octal, 010 and 0010 would give 8 and 012 would give 10, while 08 is not an octal
  // number at all. Zeros alone, 00 and 0, stay 0.
  const Parsed parsed = parse({"png", "o.png", "--turn", "010", "--up", "0010", "--samples", "08",
                               "--down", "00", "--left", "012", "--right", "0"});
  EXPECT_EQ(parsed.png.view.turn, 10);
  EXPECT_EQ(parsed.common.up, 10);
  EXPECT_EQ(parsed.png.samples, 8);
  EXPECT_EQ(parsed.common.down, 0);
  EXPECT_EQ(parsed.common.left, 12);
  EXPECT_EQ(parsed.common.right, 0);
}

// Covers bad values, an unknown option, a missing output and a missing subcommand. Each has to end
// in a ParseError whose message helps the user find what was typed wrong.
TEST(ExportOptions, RejectedValuesAreParseErrorsNamingTheOption) {
  struct Case {
    std::vector<std::string> arguments;
    const char* named;  // in the error's message
  };
  // Some refusals are finer than they look. -0 is refused for its sign though its value is 0, and
  // 1e-400 is not rounded to a 0 that would pass. --turn 2147483647 fits an int and so meets the
  // limit of turns, while --up 1e10 does not fit and is told the largest int. Control characters
  // are echoed as escapes: the newline in "3\n4" comes back as a backslash and an n, so the
  // message stays on one line.
  const Case cases[] = {
      {{"png", "o.png", "--size", "0x10"}, "--size"},
      {{"png", "o.png", "--size", "10x0"}, "--size"},
      {{"png", "o.png", "--size", "abc"}, "--size"},
      {{"png", "o.png", "--size", "10x"}, "--size"},
      {{"png", "o.png", "--size", "x10"}, "--size"},
      {{"png", "o.png", "--size", "10x10x10"}, "--size"},
      {{"png", "o.png", "--size", "-5x10"}, "--size"},
      {{"png", "o.png", "--size", "1.5x10"}, "--size"},
      {{"png", "o.png", "--size", "0x10x10"}, "--size"},
      {{"png", "o.png", "--up", "-1"}, "--up"},
      {{"png", "o.png", "--down", "abc"}, "--down"},
      {{"png", "o.png", "--left", "1.5"}, "--left"},
      {{"png", "o.png", "--right", "99999999999"}, "--right"},
      {{"png", "o.png", "--turn", "-3"}, "--turn"},
      {{"png", "o.png", "--turn", "0x10"}, "--turn"},
      {{"png", "o.png", "--turn", "204801"},
       "--turn: more than a hundred full turns, at most 204800"},
      {{"png", "o.png", "--turn", "2147483647"}, "at most 204800"},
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
      // The grammar's refusals, the same for every option, the text as typed.
      {{"png", "o.png", "--up", "0x10"}, "--up: not a whole number from 0 up: 0x10"},
      {{"png", "o.png", "--samples", "-0"}, "--samples: not a whole number from 0 up: -0"},
      {{"png", "o.png", "--right", "3e"}, "--right: not a whole number from 0 up: 3e"},
      {{"png", "o.png", "--left", "1e-400"}, "--left: not a whole number from 0 up: 1e-400"},
      {{"png", "o.png", "--up", "1e10"}, "--up: more than 2147483647: 1e10"},
      {{"png", "o.png", "--turn", "1e9"},
       "--turn: more than a hundred full turns, at most 204800: 1e9"},
      {{"png", "o.png", "--tilt", "0x10"}, "--tilt: not a number: 0x10"},
      {{"png", "o.png", "--tilt", "1e400"}, "--tilt: out of a double's range: 1e400"},
      {{"png", "o.png", "--zoom", "3\n4"}, "--zoom: not a number: 3\\n4"},
      {{"png", "o.png", "--colours", "\x1b[2Jsepia\n"},
       "--colours: \\x1b[2Jsepia\\n is not a colour scheme"},
      {{"video", "v.mp4", "--seconds", "0x10"}, "--seconds: not a number: 0x10"},
      {{"video", "v.mp4", "--fps", "0x1p3"}, "--fps: not a whole number from 0 up: 0x1p3"},
      {{"stl", "s.stl", "--width-mm", "0x10"}, "--width-mm: not a width from 1 to 1000 mm: 0x10"},
      {{"stl", "s.stl", "--base-mm", "inf"}, "--base-mm: not a depth from 0.01 to 1000 mm: inf"},
      {{"stl", "s.stl", "--sea-level", "1,5"}, "--sea-level: not a height from -1000 to 1000: 1,5"},
      {{"stl", "s.stl", "--min-feature-mm", "-1"},
       "--min-feature-mm: not a width from 0 to 10 mm: -1"},
      {{"glb", "g.glb", "--width-m", "1e-45"}, "--width-m: not a width from 0.001 to 1e8 m: 1e-45"},
      {{"glb", "g.glb", "--width-m", "2e8"}, "--width-m: not a width from 0.001 to 1e8 m: 2e8"},
      // "-" names standard output elsewhere; here every output is a file.
      {{"html", "-"}, "OUT.html: \"-\" is not a file name"},
      {{"png", "-"}, "OUT.png: \"-\" is not a file name"},
      {{"video", "-"}, "OUT.mp4|OUT.gif: \"-\" is not a file name"},
      {{"glb", "-"}, "OUT.glb: \"-\" is not a file name"},
      {{"stl", "-"}, "OUT.stl: \"-\" is not a file name"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    try {
      parse(c.arguments);
      // Reached only when parse did not throw. It records the failure without leaving the test, so
      // the remaining rows are still tried.
      ADD_FAILURE() << "accepted: " << joined;
    } catch (const CLI::ParseError& e) {
      // Looks for `named` anywhere in the message, so a row may give just the option or the full
      // wording with the echoed text. An exception of another type is not caught here and fails
      // the test.
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos)
          << joined << "-> " << e.what();
    }
  }
}

}  // namespace

// html shares png's view options, with their checks, and adds the three.js folder.
TEST(ExportOptions, HtmlTakesTheViewOptionsAndTheThreeFolder) {
  // Registers html alone, which shows that the command needs none of the others to be set up. The
  // options are returned by value because the app and the structs it writes to end with the call.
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
  EXPECT_TRUE(defaults.view.fit) << "framed whole";
  // Compared with the constant, not with a spelled-out path, so the test holds wherever that
  // folder is.
  EXPECT_EQ(defaults.threeFolder, builtThree);
  const HtmlOptions given = parseHtml({"html", "m.html", "--turn", "010", "--tilt", "-60", "--zoom",
                                       "2.5", "--three", "vendor/three", "--square"});
  EXPECT_EQ(given.view.turn, 10);
  EXPECT_EQ(given.view.tilt, -60.0);
  EXPECT_EQ(given.view.zoom, 2.5);
  EXPECT_EQ(given.threeFolder, "vendor/three");
  EXPECT_TRUE(given.view.square);
  // --turn, --tilt, --zoom and --square were all typed without --fit, so the whole-land framing is
  // off, as for png and video.
  EXPECT_FALSE(given.view.fit) << "the viewer's frame";
  EXPECT_TRUE(parseHtml({"html", "m.html", "--turn", "10", "--fit"}).view.fit);
  // One step past the limit of --turn, the same bound that png has. ValidationError is the kind of
  // ParseError raised when an option's check refuses its text.
  EXPECT_THROW(parseHtml({"html", "m.html", "--turn", "204801"}), CLI::ValidationError);
}
