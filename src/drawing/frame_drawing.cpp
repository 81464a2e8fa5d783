/*
 * Sets up the GL state and draws the map's frames; drawFrame uploads through the locations
 * lookUpUniforms stored, so that lookup must come first, with the same program.
 */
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

void drawFrame(GLuint programID, GLuint vertexArrayID, const Camera& camera, float aspect,
               const glm::mat4& window) {
  // Without the depth clear, GL_LESS would reject whatever is no nearer than the last frame's
  // surface.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glUseProgram(programID);
  // The matrices go to the program in use.
  const glm::mat4 projection = window * projectionMatrix(camera, aspect);
  const glm::mat4 view = viewMatrix(camera);
  const glm::mat4 model = modelMatrix();
  // GL_FALSE: glm already stores columns first, as GL reads them.
  glUniformMatrix4fv(uniform_proj, 1, GL_FALSE, glm::value_ptr(projection));
  glUniformMatrix4fv(uniform_view, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(uniform_model, 1, GL_FALSE, glm::value_ptr(model));
  drawMesh(vertexArrayID);
}
