// The layout of the scene state's three vertex arrays (positions, colours,
// normals; `sss` bytes each): one triangle of nine floats per cell corner, the
// cell fans in the order of the cell mesh, then the sea quad's four triangles.
// The arrays' sizes, their allocation and their typed view are here only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/scene_state.h"
#include "mesh/cell_mesh.h"

// Bytes of one array for `cornerCount` cell corners: 36 a triangle, the sea's 144 last.
constexpr int64_t arrayBytes(int64_t cornerCount) {
  return (cornerCount + seaTriangles) * static_cast<int64_t>(sizeof(Triangle));
}

// Triangles and vertices in each array, from `sss`.
inline int64_t triangleCount() { return sss / static_cast<int64_t>(sizeof(Triangle)); }
inline int64_t vertexCount() { return sss / static_cast<int64_t>(sizeof(glm::vec3)); }

// An array as triangles, for indexing by triangle.
inline Triangle* triangles(float* array) { return reinterpret_cast<Triangle*>(array); }
inline const Triangle* triangles(const float* array) {
  return reinterpret_cast<const Triangle*>(array);
}

// Sets `sss` for `cornerCount` corners, prints "allocate arrays  => " and it,
// and allocates the three arrays, not initialised; they are never released.
// A failed allocation throws std::runtime_error.
void allocateVertexArrays(std::size_t cornerCount);

// The first write to each page of a fresh array costs a page fault: this
// zeroes the three arrays, so that the first updateRepr writes to resident
// pages, and gives the sea quad its normals, which updateRepr never writes.
// Touches nothing else, so it may run beside the corner sums.
void prepareVertexArrays();
