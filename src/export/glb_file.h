// glTF 2.0 binary files of the relief mesh: the cell fans of the cell mesh at
// given scales, clipped to the sea quad's square, and the sea quad, as one mesh
// of two indexed primitives (land, sea), Y-up in metres, centred on the map's
// middle. Reads the cell mesh only.
#pragma once

#include <cstdint>
#include <string>

#include "mesh/cell_mesh.h"
#include "mesh/colour_scheme.h"
#include "mesh/model_proportions.h"

// The map's unit square measures this many metres unless asked otherwise.
constexpr float defaultWidthMetres = 1.0f;

struct GlbFile {
  std::string bytes;      // the whole .glb file
  int64_t landTriangles;  // triangles of the land primitive
  int64_t seaTriangles;   // triangles of the sea primitive (4)
  int64_t leftOut;        // triangles of no area, left out
  int64_t beyond;         // fan triangles wholly beyond the sea quad's square
  int64_t landVertices;   // vertices of the land primitive
};

// The .glb file of `mesh` at `scales`. Map x - 0.5 becomes x, map y - 0.5
// becomes -z and the height y, each times widthMetres (float); in a model of
// true ratio x and z times widthMetres times the proportions' shares instead
// (rounded to float once), and the asset's extras say the scales. The cell fans,
// clipped to the sea quad's square (-0.5 to 1.5), are the land, the sea quad
// the sea. Each cell's site and corners are one vertex each for its fan; the
// vertices have a position and a colour, no normal: a reader makes the flat
// normals of the triangles, which run counter-clockwise seen from above. Left
// out: triangles of no area, which draw nothing. The colours are those of
// `colouring`, as the viewer's arrays have them, clamped to 0..1.
// Throws std::runtime_error when a coordinate overflows a float at this width.
GlbFile glbFile(const CellMesh& mesh, MeshScales scales, float widthMetres,
                const ModelProportions& proportions = {}, MeshColouring colouring = {});

// Where the file places a point of the map (x east, y north, z up, the map's
// units): in glTF's frame, metres, as its vertices are placed, in double.
glm::dvec3 placedPoint(const glm::dvec3& point, float widthMetres,
                       const ModelProportions& proportions = {});

// Writes glbFile(mesh, scales, widthMetres, proportions, colouring) to `path` and returns it.
// Throws std::runtime_error "path: cannot be written: reason" when the file cannot be written; it
// is written whole or not at all (writeWholeFile).
GlbFile writeGlb(const std::string& path, const CellMesh& mesh, MeshScales scales,
                 float widthMetres, const ModelProportions& proportions = {},
                 MeshColouring colouring = {});
