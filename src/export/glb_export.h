// relief-export glb: the relief mesh as the viewer draws it after the arrow
// keys' frames, written as a glTF 2.0 binary file (Y-up, metres) for Blender
// and web viewers. No GL: the cell mesh goes straight to the file.
#pragma once

#include <string>

#include "export/export_options.h"
#include "export/glb_file.h"

// The options of `glb`.
struct GlbOptions {
  std::string output;                      // the .glb file to write
  float widthMetres = defaultWidthMetres;  // metres the square's longer side measures
  bool square = false;                     // the viewer's square instead of the true ratio
  MeshColouring colouring;                 // the vertices' colour scheme and tint
};

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written; throws std::runtime_error when the
// data, the width or the file fail.
int exportGlb(const CommonOptions& common, const GlbOptions& glb);
