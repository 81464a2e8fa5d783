#include "drawing/frame_drawing.h"

#include <glm/gtc/type_ptr.hpp>

#include "data/scene_state.h"
#include "drawing/vertex_buffer.h"

void setFixedDrawingState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthRange(0.0, 10.0);
  // Planes 0 to 4: GL ignores a clip distance whose plane is not enabled.
  for (GLenum plane = 0; plane < seaClipPlanes; ++plane) glEnable(GL_CLIP_DISTANCE0 + plane);
}

void lookUpUniforms(GLuint programID) {
  // A name the program does not use gives -1, and uploads to -1 are silently ignored.
  uniform_proj = glGetUniformLocation(programID, "projectionMatrix");
  uniform_view = glGetUniformLocation(programID, "viewMatrix");
  uniform_model = glGetUniformLocation(programID, "modelMatrix");
}

void drawFrame(GLuint programID, GLuint vertexArrayID, const Camera& camera,
               const ModelProportions& shape, float aspect, const glm::mat4& window) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(programID);
  // The matrices go to the program in use.
  const glm::mat4 projection = window * projectionMatrix(camera, aspect);
  const glm::mat4 view = viewMatrix(camera);
  glUniformMatrix4fv(uniform_proj, 1, GL_FALSE, glm::value_ptr(projection));
  glUniformMatrix4fv(uniform_view, 1, GL_FALSE, glm::value_ptr(view));
  const glm::mat4 model = modelMatrix(shape);
  glUniformMatrix4fv(uniform_model, 1, GL_FALSE, glm::value_ptr(model));
  if (!shape.trueRatio) {
    drawMesh(vertexArrayID);
    return;
  }
  // In the true shape the sea quad stays square around the map, twice its
  // longer side across as in the square, so that the sea fills the picture
  // on the shorter side too; the land is still cut at its own rim.
  drawCellFans(vertexArrayID);
  const glm::mat4 squareSea = modelMatrix(ModelProportions());
  glUniformMatrix4fv(uniform_model, 1, GL_FALSE, glm::value_ptr(squareSea));
  drawSeaQuad(vertexArrayID);
  glUseProgram(0);
}
