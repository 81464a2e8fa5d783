// glTF 2.0 binary files of the relief mesh: the triangles of the cell mesh at
// given scales, as the viewer's vertex arrays hold them, as one mesh of two
// primitives (land, sea), Y-up in metres. Reads the cell mesh only.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/cell_mesh.h"

// The map's unit square measures this many metres unless asked otherwise.
constexpr float defaultWidthMetres = 1.0f;

struct GlbFile {
  std::string bytes;      // the whole .glb file
  int64_t landTriangles;  // triangles of the land primitive
  int64_t seaTriangles;   // triangles of the sea primitive (4)
  int64_t leftOut;        // land triangles of the arrays not in the file
};

// The .glb file of `mesh` at `scales`. Map x becomes x, map y becomes -z and
// the height y, each times widthMetres (one float product). The cell fans are
// the land, the sea quad the sea, which gets the upward normal. Left out: land
// triangles whose normal is not finite (those of zero area, which draw
// nothing). Colours are clamped to 0..1; every triangle runs counter-clockwise
// around its normal. Throws std::runtime_error when a coordinate overflows a
// float at this width.
GlbFile glbFile(const CellMesh& mesh, MeshScales scales, float widthMetres);

// Writes glbFile(mesh, scales, widthMetres) to `path` and returns it. Throws
// std::runtime_error "path: cannot be written: reason" when the file cannot be
// written; it is written whole or not at all (writeWholeFile).
GlbFile writeGlb(const std::string& path, const CellMesh& mesh, MeshScales scales,
                 float widthMetres);
