/*
 * Sizes the three vertex arrays alike through the shared `sss`, then zeroes them and fills in the
 * sea's normals; allocateVertexArrays must run first, since prepareVertexArrays takes both the
 * pointers and the size from the scene state.
 */
#include "mesh/vertex_arrays.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// One block of `bytes` bytes for a vertex array, never released.
float* allocateArray(int64_t bytes, const char* name) {
  void* block = std::malloc(static_cast<std::size_t>(bytes));
  // Even with no cell corners the sea asks for 144 bytes, so null means a failure and not an empty
  // request.
  if (block == nullptr) {
    throw std::runtime_error(std::string("cannot allocate ") + std::to_string(bytes) +
                             " bytes for the " + name);
  }
  return static_cast<float*>(block);
}

}  // namespace

void allocateVertexArrays(std::size_t cornerCount) {
  // With 6 corners: (6 + 4) * 36 = 360 bytes an array.
  sss = arrayBytes(static_cast<int64_t>(cornerCount));
  std::cout << "allocate arrays  => " << sss << std::endl;
  g_vertex_buffer_data = allocateArray(sss, "positions");
  g_vertex_color_data = allocateArray(sss, "colours");
  g_vertex_normal_data = allocateArray(sss, "normals");
}

void prepareVertexArrays() {
  const std::size_t bytes = static_cast<std::size_t>(sss);
  for (float* array : {g_vertex_buffer_data, g_vertex_color_data, g_vertex_normal_data}) {
    std::memset(array, 0, bytes);
  }
  // Comes after the zeroing, which would wipe these normals. With 10 triangles in all, the sea's
  // four start at index 6.
  Triangle* seaNormals = triangles(g_vertex_normal_data) + (triangleCount() - seaTriangles);
  for (int k = 0; k < seaTriangles; ++k) {
    const glm::vec3 up = CellMesh::sea.normal;
    seaNormals[k] = {{up, up, up}};
  }
}
