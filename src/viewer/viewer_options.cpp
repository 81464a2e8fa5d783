/*
 * Turns the arguments into ViewerOptions in two passes, the first for --help alone, the second for
 * the options and the folder, which is checked on disk last. Each fault leaves through refuse,
 * which prints it and sets the status, so the options are meant for use only after a true return:
 * some may already be set when a later argument fails. fittedWindowSize is separate arithmetic on
 * the screen's work area and reads no options.
 */
#include "viewer/viewer_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "io/decimal_number.h"
#include "io/message_text.h"

const char* const viewerUsage =
    "usage: relief-viewer [--true-shape] [--size WxH] [DIR]  (DIR holds villes.csv and "
    "fra.geo.json; by default the working folder)\n";

namespace {

// A usage fault: the fault, then the usage, on standard error.
bool refuse(const std::string& fault, int& status) {
  // The false returned lets a caller print, set the status and leave in one statement.
  std::fprintf(stderr, "%s\n%s", fault.c_str(), viewerUsage);
  status = 2;
  return false;
}

// The text of --size as a window's size; the fault, or "".
std::string readWindowSize(const std::string& text, ViewerOptions& options) {
  if (!readSize(text, options.width, options.height)) {
    return "--size " + printable(text) +
           ": not WIDTHxHEIGHT in whole screen units from 1 up, such as 1920x1200";
  }
  if (options.width > largestWindowSide || options.height > largestWindowSide) {
    return "--size " + printable(text) + ": past the largest window, " +
           std::to_string(largestWindowSide) + " a side";
  }
  return "";
}

}  // namespace

bool readCommandLine(int argc, char** argv, ViewerOptions& options, int& status) {
  std::vector<std::string> folders;
  // A pass of its own, so that in "--bogus --help" the unknown option is not reported first.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(viewerUsage, stdout);
      status = 0;
      return false;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::string sizeGiven = "--size=";
    if (argument == "--true-shape") {
      options.trueShape = true;
    } else if (argument == "--size" || argument.compare(0, sizeGiven.size(), sizeGiven) == 0) {
      if (argument == "--size" && i + 1 == argc) return refuse("--size needs WxH", status);
      // The next argument is taken as the size whatever it looks like, and ++i keeps the loop from
      // reading it again. When --size is repeated, the last one holds.
      const std::string text = argument == "--size" ? argv[++i] : argument.substr(sizeGiven.size());
      if (const std::string fault = readWindowSize(text, options); !fault.empty()) {
        return refuse(fault, status);
      }
    } else if (!argument.empty() && argument[0] == '-') {
      return refuse("unknown option " + quoted(argument) + " (a folder of that name: ./" +
                        printable(argument) + ")",
                    status);
    } else {
      folders.push_back(argument);
    }
  }
  if (folders.size() > 1) {
    return refuse("one data folder at most, not " + std::to_string(folders.size()) + " arguments",
                  status);
  }
  // dataFolder keeps the value it came with.
  if (folders.empty()) return true;
  const std::string& folder = folders.front();
  const std::string shown = folder.empty() ? "\"\"" : printable(folder);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return refuse(shown + ": " + std::strerror(errno), status);
  if (!S_ISDIR(info.st_mode)) return refuse(shown + ": not a folder", status);
  options.dataFolder = folder;
  return true;
}

WindowSize fittedWindowSize(int areaWidth, int areaHeight, int frameWidth, int frameHeight) {
  // A frame larger than the work area would make the difference negative.
  const long width = std::max(1, areaWidth - frameWidth);
  const long height = std::max(1, areaHeight - frameHeight);
  if (width >= startWidth && height >= startHeight) return {startWidth, startHeight};
  // The height that the narrower of the two allows, then the width of the
  // start's shape at that height, both rounded down.
  const long fittedHeight = std::min(height, width * startHeight / startWidth);
  // For an inside of 1920 x 1040, the width allows a height of 1200, so 1040 holds and the width
  // becomes 1040 * 2560 / 1600 = 1664.
  const long fittedWidth = std::min(width, fittedHeight * startWidth / startHeight);
  // A width of 1 gives a height of 1 * 1600 / 2560, which rounds down to 0, hence the floor of 1
  // here too.
  return {static_cast<int>(std::max(1L, fittedWidth)),
          static_cast<int>(std::max(1L, fittedHeight))};
}
