// The cell mesh: the model of the map that every output reads. Per cell its
// site, height, colour value and tint, and its corners as indices into one
// table of distinct corners, each with its position and summed altitude; and
// the sea quad. The viewer's vertex arrays (updateRepr), the glb file and the
// land solid are each written from it; nothing reads the arrays back.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

// A cell's light tint: its red and green channels (blue is 0.5).
struct Tint {
  float red, green;
};

struct MeshCell {
  float x, y;            // the site
  float height;          // altitudes[site]
  float colour;          // infos2[site]
  Tint tint;             // drawn from the cell's index in facets
  uint32_t cornerCount;  // its corners, next in cellCorners, in order around the site
};

struct MeshCorner {
  float x, y;  // the corner
  float sum;   // altitudes[corner]: the summed altitudes of the cells that list it
};

// What the mesh is made of, handed over by the data preparation as a value:
// positions in the square of side w, the cells with corners in the order of
// `facets` (a cell without corners draws nothing and is left out).
struct MeshInputs {
  std::size_t facetCount = 0;  // cells of the tessellation, those without corners included
  std::vector<MeshCell> cells;
  std::vector<MeshCorner> corners;    // the distinct corners
  std::vector<uint32_t> cellCorners;  // per cell in order, its corners' indices in `corners`
};

// A triangle's three vertices in one of the vertex arrays (positions,
// colours or normals): the typed view of nine floats.
struct Triangle {
  glm::vec3 corner[3];
};
static_assert(sizeof(Triangle) == 9 * sizeof(float), "a triangle is nine packed floats");

// The scales a mesh is built at: heightScale multiplies every height,
// colorScale every site colour value.
struct MeshScales {
  float heightScale = 1.0f;
  float colorScale = 1.0f;
};

// The sea quad: four flat triangles at height 0 around the map's centre,
// covering (-0.5, -0.5) to (1.5, 1.5), each with a bright blue first vertex,
// and the upward normal they share.
constexpr int seaTriangles = 4;
struct SeaQuad {
  Triangle positions[seaTriangles];
  Triangle colours[seaTriangles];
  glm::vec3 normal;
};

class CellMesh {
 public:
  CellMesh() = default;
  // The inputs with every position divided by w (single precision), as the
  // vertex arrays hold them: the map's unit square.
  explicit CellMesh(MeshInputs inputs);

  std::size_t facetCount() const { return parts_.facetCount; }
  const std::vector<MeshCell>& cells() const { return parts_.cells; }
  const std::vector<MeshCorner>& corners() const { return parts_.corners; }
  const std::vector<uint32_t>& cellCorners() const { return parts_.cellCorners; }

  static const SeaQuad sea;

 private:
  MeshInputs parts_;
};

// A corner's height: the float product, then one third of it through double.
inline float cornerHeight(float heightScale, float cornerSum) {
  return static_cast<float>(static_cast<double>(heightScale * cornerSum) / 3.0);
}

// Four floats the vector unit takes as one value (a vector extension of GCC
// and Clang, on every target): here a point or a vector (x, y, z, 0), so that
// the fan arithmetic below is a few whole-vector operations per triangle.
using Four = float __attribute__((vector_size(16)));

inline glm::vec3 vec3Of(Four v) { return glm::vec3(v[0], v[1], v[2]); }

// glm::cross(a, b) lane by lane: (a.y b.z - b.y a.z, a.z b.x - b.z a.x,
// a.x b.y - b.x a.y, 0).
inline Four crossProduct(Four a, Four b) {
  const Four ayzx = __builtin_shufflevector(a, a, 1, 2, 0, 3);
  const Four bzxy = __builtin_shufflevector(b, b, 2, 0, 1, 3);
  const Four byzx = __builtin_shufflevector(b, b, 1, 2, 0, 3);
  const Four azxy = __builtin_shufflevector(a, a, 2, 0, 1, 3);
  return ayzx * bzxy - byzx * azxy;
}

// -glm::normalize(v): v times 1 / sqrt((x x + y y) + z z), negated.
inline Four negatedNormal(Four v) {
  const Four squares = v * v;
  const float inverseLength = 1.0f / std::sqrt(squares[0] + squares[1] + squares[2]);
  return -(v * inverseLength);
}

// Calls visit(site, corner, previous, normal, siteColour, cornerColour,
// previousColour) for every triangle of the cell fans, in the order of the
// vertex arrays: per cell, triangle j is (site, corner j, corner j - 1),
// corner -1 being the last. The colours come from `colours`: the site() and
// corner(k) of its cell(cell), k the corner's index in mesh.corners()
// (colour_scheme.h, or NoColours where they do not matter). Points as (x, y,
// z, 0), normals as (x, y, z, any), with the float and double roundings of
// the viewer's arrays. The normal is flat: a triangle runs clockwise seen
// from above when the corners run counter-clockwise, so the negated cross
// product of its two edges from the site points up; it is NaN for a triangle
// of no area.
//
// A held arrow key runs this over every triangle in every frame: each
// corner's height is taken once, in a pass over the distinct corners, edge
// j - 1 of a fan is edge j of the triangle before, and the points and edges
// are whole vectors.
template <typename Colours, typename Visit>
void forEachFanTriangle(const CellMesh& mesh, MeshScales scales, const Colours& colours,
                        Visit&& visit) {
  const std::vector<MeshCorner>& corners = mesh.corners();
  std::vector<float> heights(corners.size());
  for (std::size_t k = 0; k < corners.size(); ++k) {
    heights[k] = cornerHeight(scales.heightScale, corners[k].sum);
  }
  const uint32_t* index = mesh.cellCorners().data();
  auto cornerPoint = [&](uint32_t i) { return Four{corners[i].x, corners[i].y, heights[i], 0.0f}; };
  for (const MeshCell& cell : mesh.cells()) {
    const uint32_t n = cell.cornerCount;
    const Four site{cell.x, cell.y, scales.heightScale * cell.height, 0.0f};
    const auto cellColours = colours.cell(cell);
    const auto siteColour = cellColours.site();
    Four previous = cornerPoint(index[n - 1]);  // corner j - 1 for j = 0
    auto previousColour = cellColours.corner(index[n - 1]);
    Four e2 = previous - site;
    for (uint32_t j = 0; j < n; ++j) {
      const Four corner = cornerPoint(index[j]);
      const auto cornerColour = cellColours.corner(index[j]);
      const Four e1 = corner - site;
      visit(site, corner, previous, negatedNormal(crossProduct(e1, e2)), siteColour, cornerColour,
            previousColour);
      previous = corner;
      previousColour = cornerColour;
      e2 = e1;
    }
    index += n;
  }
}

// The colours of forEachFanTriangle where no one reads them.
struct NoColours {
  struct Cell {
    int site() const { return 0; }
    int corner(uint32_t) const { return 0; }
  };
  Cell cell(const MeshCell&) const { return {}; }
};
