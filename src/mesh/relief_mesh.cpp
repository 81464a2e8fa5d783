#include "mesh/relief_mesh.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

#include "mesh/vertex_arrays.h"

namespace {

// A held arrow key rebuilds the arrays in every frame, and nothing but the
// two scales changes between rebuilds: the mesh is made once, and a rebuild is
// one pass over it, without a map lookup. Reading it in order (28 bytes a
// cell, 4 a cell corner, 12 a distinct corner, which three cells share) is
// what keeps the rebuild near the memory floor.
CellMesh mesh;

// One light tint channel from a draw of 0..255: 0.5 + (r / 256) / 2, exact in float.
float tintChannel(int draw) {
  const float channel = static_cast<float>(static_cast<double>(draw) / 256.0);
  return static_cast<float>(0.5 + static_cast<double>(channel) / 2.0);
}

}  // namespace

void setCellMesh(MeshInputs inputs) { mesh = CellMesh(std::move(inputs)); }

const CellMesh& cellMesh() { return mesh; }

void updateRepr(float heightScale, float colorScale) {
  Triangle* positions = triangles(g_vertex_buffer_data);
  Triangle* colours = triangles(g_vertex_color_data);
  Triangle* normals = triangles(g_vertex_normal_data);
  int64_t t = 0;
  forEachFanTriangle(
      mesh, {heightScale, colorScale},
      [&](const Triangle& position, float grey, const glm::vec3& tint, const glm::vec3& normal) {
        positions[t] = position;
        colours[t] = {{glm::vec3(grey), tint, tint}};
        normals[t] = {{normal, normal, normal}};
        ++t;
      });

  // The sea quad; its normals were set once with the arrays.
  for (int k = 0; k < seaTriangles; ++k, ++t) {
    positions[t] = CellMesh::sea.positions[k];
    colours[t] = CellMesh::sea.colours[k];
  }

  // Reseeding the generator per cell leaves it seeded with the last cell's
  // index, two values drawn.
  if (mesh.facetCount() > 0) {
    std::srand(static_cast<unsigned int>(mesh.facetCount() - 1));
    std::rand();
    std::rand();
  }
}

std::vector<Tint> drawTints(std::size_t count) {
  // The C library's rand is random on a global state of 31 words, and srand
  // is srandom; the reentrant forms on a state of the same size (128 bytes)
  // draw the same values.
  int32_t words[32];
  random_data state{};
  initstate_r(1, reinterpret_cast<char*>(words), sizeof words, &state);
  std::vector<Tint> tints(count);
  for (std::size_t i = 0; i < count; ++i) {
    srandom_r(static_cast<unsigned int>(i), &state);
    int32_t r1 = 0, r2 = 0;
    random_r(&state, &r1);
    random_r(&state, &r2);
    tints[i] = {tintChannel(r1 % 256), tintChannel(r2 % 256)};
  }
  return tints;
}
