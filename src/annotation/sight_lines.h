// What the eye sees of the map: what a ray from the eye meets first, a
// triangle of the cell fans at the mesh's scales (in CGAL's AABB tree) or the
// sea plane. A town's label is drawn only where no land stands in front of
// the town, and the viewer names the town whose cell is under the cursor. Reads the
// cell mesh; in the map's units.
#pragma once

#include <glm/glm.hpp>
#include <memory>

#include "mesh/cell_mesh.h"

class SightLines {
 public:
  // The fan triangles at `scales`, but for those the frame never draws: wholly
  // below the sea plane or wholly beyond the sea quad's rim.
  SightLines(const CellMesh& mesh, MeshScales scales);
  ~SightLines();
  SightLines(const SightLines&) = delete;
  SightLines& operator=(const SightLines&) = delete;

  // Whether the segment from `from` to `to` meets no triangle.
  bool clear(const glm::dvec3& from, const glm::dvec3& to) const;

  // What the ray from `from` along `direction` meets first: the land, in a
  // cell, or the sea plane, which hides every triangle below it.
  struct Hit {
    bool found = false;  // false: the ray meets neither
    glm::dvec3 at{0.0};  // where
    long cell = -1;      // the cell's index in mesh.cells(); -1 for the sea
  };
  Hit firstHit(const glm::dvec3& from, const glm::dvec3& direction) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};
