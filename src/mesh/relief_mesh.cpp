#include "mesh/relief_mesh.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// Four floats written with one store.
void storeFour(float* to, Four four) { std::memcpy(to, &four, sizeof four); }

// Writes the fans' triangles into the three arrays; returns their number.
template <typename Colours>
int64_t writeFans(MeshScales scales, const Colours& vertexColours, Triangle* positions,
                  Triangle* colours, Triangle* normals) {
  int64_t t = 0;
  forEachFanTriangle(mesh, scales, vertexColours,
                     [&](Four site, Four corner, Four previous, Four normal, Four siteColour,
                         Four cornerColour, Four previousColour) {
                       // Each array's nine floats in three stores of four, in order: a
                       // vertex's fourth float lands on the next vertex's first, which is
                       // written after it; the last fan vertex's on the sea quad's first.
                       float* position = &positions[t].corner[0].x;
                       storeFour(position, site);
                       storeFour(position + 3, corner);
                       storeFour(position + 6, previous);
                       float* colour = &colours[t].corner[0].x;
                       storeFour(colour, siteColour);
                       storeFour(colour + 3, cornerColour);
                       storeFour(colour + 6, previousColour);
                       // The sea's normals are not rewritten: the last store ends on float 8.
                       float* n = &normals[t].corner[0].x;
                       storeFour(n, normal);
                       storeFour(n + 3, normal);
                       storeFour(n + 5, __builtin_shufflevector(normal, normal, 2, 0, 1, 2));
                       ++t;
                     });
  return t;
}

}  // namespace

void setCellMesh(MeshInputs inputs) { mesh = CellMesh(std::move(inputs)); }

const CellMesh& cellMesh() { return mesh; }

void updateRepr(float heightScale, float colorScale, MeshColouring colouring) {
  Triangle* positions = triangles(g_vertex_buffer_data);
  Triangle* colours = triangles(g_vertex_color_data);
  Triangle* normals = triangles(g_vertex_normal_data);
  int64_t t = 0;
  withVertexColours(mesh, colouring, colorScale, [&](const auto& vertexColours) {
    t = writeFans({heightScale, colorScale}, vertexColours, positions, colours, normals);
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
