// relief-export: pictures and models of the relief map without a window, built with the
// viewer's own data preparation, mesh builder, shaders and camera. One
// subcommand a kind of output: `png OUT.png` renders one frame offscreen
// through EGL, at any size up to 32768 a side; `video OUT.mp4` (or OUT.gif)
// renders a turn around the map and has ffmpeg encode it; `glb OUT.glb` writes
// the mesh as a glTF 2.0 binary file; `stl OUT.stl` writes the land as a solid
// to print; `html OUT.html` writes a web page that turns the map in a browser.
//
// main is the whole control flow: give closed standard descriptors to
// /dev/null, parse the command line, send the library's
// progress lines (standard output) where --verbose says, run the subcommand,
// and turn a failure into one line on standard error and the exit status:
// 0 done, 2 a usage fault, 1 anything else.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <new>
#include <vector>

#include "export/command_line.h"
#include "export/glb_export.h"
#include "export/html_export.h"
#include "export/png_export.h"
#include "export/stl_export.h"
#include "export/video_export.h"
#include "io/message_text.h"
#include "io/standard_descriptors.h"

namespace {

// A subcommand: its parser and what runs it once parsed; the run returns the
// exit status or throws.
struct Command {
  CLI::App* parser;
  std::function<int()> run;
};

// The data preparation and the shader loader write their lines to standard
// output, which relief-export keeps for nothing else: with --verbose they join
// the progress on standard error, without it they go to /dev/null.
void routeLibraryOutput(bool verbose) {
  std::fflush(stdout);
  const int target = verbose ? STDERR_FILENO : open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (target >= 0) dup2(target, STDOUT_FILENO);
}

}  // namespace

int main(int argc, char** argv) {
  reopenClosedStandardDescriptors();

  CLI::App app(
      "relief-export: the relief map as a file, without a window; "
      "`relief-export COMMAND --help` lists a command's options",
      "relief-export");
  app.require_subcommand(1);

  // The subcommands, one entry each: its options, and the function it runs.
  CommonOptions common;
  PngOptions png;
  VideoOptions video;
  GlbOptions glb;
  StlOptions stl;
  HtmlOptions html;
  const std::vector<Command> commands = {
      {addPngCommand(app, common, png), [&] { return exportPng(common, png); }},
      {addVideoCommand(app, common, video), [&] { return exportVideo(common, video); }},
      {addGlbCommand(app, common, glb), [&] { return exportGlb(common, glb); }},
      {addStlCommand(app, common, stl), [&] { return exportStl(common, stl); }},
      {addHtmlCommand(app, common, html), [&] { return exportHtml(common, html); }},
  };

  // A first word that names no subcommand would read as a missing one.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(commands.begin(), commands.end(),
                   [&](const Command& command) { return command.parser->get_name() == argv[1]; })) {
    std::fprintf(stderr, "unknown subcommand %s: png, video, glb, stl or html\n",
                 quoted(argv[1]).c_str());
    return 2;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help: the options and their defaults on standard output
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s (see --help)\n", e.what());
    return 2;
  }

  routeLibraryOutput(common.verbose);
  // require_subcommand(1): the parse has gone through exactly one.
  const auto chosen = std::find_if(commands.begin(), commands.end(),
                                   [](const Command& command) { return command.parser->parsed(); });
  try {
    return chosen->run();
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
