#include "display/camera_controls.h"

#include <glm/gtc/type_ptr.hpp>

#include "data/scene_state.h"
#include "display/camera.h"
#include "display/vertex_buffer.h"
#include "mesh/relief_mesh.h"

namespace {

bool isDown(GLFWwindow* window, int key) { return glfwGetKey(window, key) == GLFW_PRESS; }

}  // namespace

void cameraStepBegin(GLFWwindow* window, float theta, float& phi, int& width, int& height) {
  phi = cameraElevation(theta);
  glfwGetWindowSize(window, &width, &height);
}

void cameraStepEnd(float theta, float phi, int width, int height, float& aspect) {
  const glm::mat4 projection = projectionMatrix(aspectRatio(width, height, aspect));
  const glm::mat4 view = viewMatrix(theta, phi);
  const glm::mat4 model = modelMatrix();
  glUniformMatrix4fv(uniform_proj, 1, GL_FALSE, glm::value_ptr(projection));
  glUniformMatrix4fv(uniform_view, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(uniform_model, 1, GL_FALSE, glm::value_ptr(model));
}

void keyStep(GLFWwindow* window, float& heightScale, float& colorScale, float& theta,
             GLuint vertexArrayID, GLuint vertexBuffer) {
  // Only the first arrow key down acts; the keys after it are not read.
  bool rebuild = true;
  if (isDown(window, GLFW_KEY_UP)) {
    heightScale = scaledBy(heightScale, 1.5);
  } else if (isDown(window, GLFW_KEY_DOWN)) {
    heightScale = scaledBy(heightScale, 0.75);
  } else if (isDown(window, GLFW_KEY_LEFT)) {
    colorScale = scaledBy(colorScale, 0.75);
  } else if (isDown(window, GLFW_KEY_RIGHT)) {
    colorScale = scaledBy(colorScale, 1.5);
  } else {
    rebuild = false;
  }
  if (rebuild) {
    updateRepr(heightScale, colorScale);
    uploadVertexArrays(vertexArrayID, vertexBuffer);
  }

  if (isDown(window, GLFW_KEY_E)) theta = turned(theta);
}
