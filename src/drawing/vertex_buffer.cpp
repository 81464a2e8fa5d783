#include "drawing/vertex_buffer.h"

#include <cstdint>

#include "data/scene_state.h"
#include "mesh/vertex_arrays.h"

namespace {

// The three blocks in buffer order: positions, colours, normals.
void copyBlocks() {
  glBufferSubData(GL_ARRAY_BUFFER, 0, sss, g_vertex_buffer_data);
  glBufferSubData(GL_ARRAY_BUFFER, sss, sss, g_vertex_color_data);
  glBufferSubData(GL_ARRAY_BUFFER, 2 * sss, sss, g_vertex_normal_data);
}

// Attribute `index` reads three tightly packed floats from block `index`.
void describeAttribute(GLuint index) {
  const auto offset = static_cast<std::intptr_t>(index) * sss;
  glVertexAttribPointer(index, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
  glEnableVertexAttribArray(index);
}

}  // namespace

GLuint createVertexBuffer() {
  GLuint vertexBuffer = 0;
  glGenBuffers(1, &vertexBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  // Allocated once at its final size; rebuilds only overwrite it.
  glBufferData(GL_ARRAY_BUFFER, sss + sss + sss, nullptr, GL_STATIC_DRAW);
  copyBlocks();
  describeAttribute(0);  // position
  describeAttribute(1);  // colour
  describeAttribute(2);  // normal
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
  return vertexBuffer;
}

void uploadVertexArrays(GLuint vertexArrayID, GLuint vertexBuffer) {
  glBindVertexArray(vertexArrayID);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
  copyBlocks();
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindVertexArray(0);
}

namespace {

// The vertices of the sea quad's four triangles, the last in the arrays.
constexpr int64_t seaVertices = 3 * seaTriangles;

// Draws `count` vertices from `first` on.
void drawVertices(GLuint vertexArrayID, int64_t first, int64_t count) {
  glBindVertexArray(vertexArrayID);
  glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
  glBindVertexArray(0);
}

}  // namespace

void drawMesh(GLuint vertexArrayID) {
  drawVertices(vertexArrayID, 0, vertexCount());
  glUseProgram(0);
}

void drawCellFans(GLuint vertexArrayID) {
  drawVertices(vertexArrayID, 0, vertexCount() - seaVertices);
}

void drawSeaQuad(GLuint vertexArrayID) {
  drawVertices(vertexArrayID, vertexCount() - seaVertices, seaVertices);
}
