// glTF 2.0 binary files of the relief mesh: the triangles of the scene state's
// three vertex arrays, as updateRepr last wrote them, as one mesh of two
// primitives (land, sea), Y-up in metres. Reads the arrays and sss only.
#pragma once

#include <cstdint>
#include <string>

// The map's unit square measures this many metres unless asked otherwise.
constexpr float defaultWidthMetres = 1.0f;

struct GlbFile {
  std::string bytes;      // the whole .glb file
  int64_t landTriangles;  // triangles of the land primitive
  int64_t seaTriangles;   // triangles of the sea primitive (4)
  int64_t leftOut;        // land triangles of the arrays not in the file
};

// The .glb file of the arrays as they stand. Map x becomes x, map y becomes -z
// and the height y, each times widthMetres (one float product). The first
// sss / 36 - 4 triangles are the land, the last four the sea, which gets the
// upward normal. Left out: land triangles whose normal is not finite (those of
// zero area, which draw nothing). Colours are clamped to 0..1; every triangle
// runs counter-clockwise around its normal. Throws std::runtime_error when a
// coordinate overflows a float at this width.
GlbFile glbFile(float widthMetres);

// Writes glbFile(widthMetres) to `path` and returns it. Throws
// std::runtime_error "path: cannot be written: reason" when the file cannot be
// written; it is written whole or not at all (writeWholeFile).
GlbFile writeGlb(const std::string& path, float widthMetres);
