#include "mesh/cell_mesh.h"

#include <utility>

#include "data/scene_state.h"

namespace {

// One sea triangle: its first vertex at the centre, its colours bright blue
// there and dark blue at the rim.
constexpr float seaCentreBlue = 0.7f;
constexpr float seaRimBlue = 0.1f;

Triangle flat(float x1, float y1, float x2, float y2) {
  return {{glm::vec3(0.5f, 0.5f, 0.0f), glm::vec3(x1, y1, 0.0f), glm::vec3(x2, y2, 0.0f)}};
}

Triangle seaColours() {
  return {{glm::vec3(0.0f, 0.0f, seaCentreBlue), glm::vec3(0.0f, 0.0f, seaRimBlue),
           glm::vec3(0.0f, 0.0f, seaRimBlue)}};
}

}  // namespace

const SeaQuad CellMesh::sea = {
    {flat(1.5f, -0.5f, 1.5f, 1.5f), flat(-0.5f, 1.5f, -0.5f, -0.5f),
     flat(1.5f, -0.5f, -0.5f, -0.5f), flat(-0.5f, 1.5f, 1.5f, 1.5f)},
    {seaColours(), seaColours(), seaColours(), seaColours()},
    glm::vec3(0.0f, 0.0f, 1.0f),
};

CellMesh::CellMesh(MeshInputs inputs) : parts_(std::move(inputs)) {
  for (MeshCell& cell : parts_.cells) {
    cell.x = cell.x / w;
    cell.y = cell.y / w;
  }
  for (MeshCorner& corner : parts_.corners) {
    corner.x = corner.x / w;
    corner.y = corner.y / w;
  }
}
