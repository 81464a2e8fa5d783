// The cell mesh: the model of the map that every output reads. Per cell its
// site, height, colour value and tint, and its corners as indices into one
// table of distinct corners, each with its position and summed altitude; and
// the sea quad. The viewer's vertex arrays (updateRepr), the glb file and the
// land solid are each written from it; nothing reads the arrays back.
#pragma once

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

// Calls visit(position, grey, tint, normal) for every triangle of the cell
// fans, in the order of the vertex arrays: per cell, triangle j is (site,
// corner j, corner j - 1), corner -1 being the last; the site is grey, the two
// corners have the cell's tint. Positions, greys and normals with the float
// and double roundings of the viewer's arrays. The normal is flat: a triangle
// runs clockwise seen from above when the corners run counter-clockwise, so
// the negated cross product of its two edges from the site points up; it is
// NaN for a triangle of no area. Edge j - 1 of a fan is edge j of the
// triangle before, taken once.
template <typename Visit>
void forEachFanTriangle(const CellMesh& mesh, MeshScales scales, Visit&& visit) {
  const std::vector<MeshCorner>& corners = mesh.corners();
  const uint32_t* index = mesh.cellCorners().data();
  auto cornerPoint = [&](uint32_t k) {
    const MeshCorner& c = corners[index[k]];
    return glm::vec3(c.x, c.y, cornerHeight(scales.heightScale, c.sum));
  };
  for (const MeshCell& cell : mesh.cells()) {
    const uint32_t n = cell.cornerCount;
    Triangle position;
    position.corner[0] = glm::vec3(cell.x, cell.y, scales.heightScale * cell.height);
    const float grey = scales.colorScale * cell.colour;
    const glm::vec3 tint(cell.tint.red, cell.tint.green, 0.5f);
    position.corner[2] = cornerPoint(n - 1);  // corner j - 1 for j = 0
    glm::vec3 e2 = position.corner[2] - position.corner[0];
    for (uint32_t j = 0; j < n; ++j) {
      position.corner[1] = cornerPoint(j);
      const glm::vec3 e1 = position.corner[1] - position.corner[0];
      visit(position, grey, tint, -glm::normalize(glm::cross(e1, e2)));
      position.corner[2] = position.corner[1];
      e2 = e1;
    }
    index += n;
  }
}
