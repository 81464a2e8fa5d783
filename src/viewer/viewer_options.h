// The viewer's command line: the folder of the data files, and how the map is
// drawn. Read before any window opens; a bad command line says the usage and
// opens none.
#pragma once

#include <string>

struct ViewerOptions {
  std::string dataFolder;  // holds villes.csv and fra.geo.json; "" for the working folder
  bool trueShape = false;  // the map in its true shape, as the pictures draw it, not the square
};

// The usage line, said after --help on standard output and after a fault on
// standard error.
extern const char* const viewerUsage;

// Reads `argv`: --help (alone it counts, whatever else is given),
// --true-shape, and one data folder at most, which must be a folder (or a
// link to one). Returns true to go on with `options`;
// otherwise the usage or the fault has been said and `status` is the exit
// status: 0 after --help, 2 for a usage fault.
bool readCommandLine(int argc, char** argv, ViewerOptions& options, int& status);
