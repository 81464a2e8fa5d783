// relief-export stl: the land as a closed solid for a 3D printer's slicer, in
// binary STL and millimetres: the relief above the sea plane on walls and a flat
// bottom, one solid per land region or all on one plate.
#pragma once

#include <string>

#include "export/export_options.h"

// The options of `stl`.
struct StlOptions {
  std::string output;         // the STL file to write
  double widthMm = 150.0;     // the land's longest extent, millimetres
  double baseMm = 2.0;        // the bottom's depth below the sea plane, millimetres
  float seaLevel = 0.0f;      // height of the sea plane in the map's units (the sea quad's is 0)
  double minFeatureMm = 0.4;  // parts thinner than this are left out
  bool plate = false;         // the islands on one rectangular plate
  bool square = false;        // the viewer's square instead of the true ratio
};

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written, 1 when it cannot be written (said in one
// line where it happens); throws std::runtime_error for the rest, among them a
// map with no land above the sea plane.
int exportStl(const CommonOptions& common, const StlOptions& stl);
