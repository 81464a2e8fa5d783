#include "viewer/viewer_options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "io/message_text.h"

const char* const viewerUsage =
    "usage: relief-viewer [--true-shape] [DIR]  (DIR holds villes.csv and fra.geo.json; by "
    "default the working folder)\n";

namespace {

// A usage fault: the fault, then the usage, on standard error.
bool refuse(const std::string& fault, int& status) {
  std::fprintf(stderr, "%s\n%s", fault.c_str(), viewerUsage);
  status = 2;
  return false;
}

}  // namespace

bool readCommandLine(int argc, char** argv, ViewerOptions& options, int& status) {
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help") {
      std::fputs(viewerUsage, stdout);
      status = 0;
      return false;
    }
    if (argument == "--true-shape") {
      options.trueShape = true;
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
  if (folders.empty()) return true;
  const std::string& folder = folders.front();
  const std::string shown = folder.empty() ? "\"\"" : printable(folder);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return refuse(shown + ": " + std::strerror(errno), status);
  if (!S_ISDIR(info.st_mode)) return refuse(shown + ": not a folder", status);
  options.dataFolder = folder;
  return true;
}
