/*
 * Connects the camera arithmetic to the GLFW window and the shader uniforms. cameraStepBegin
 * leaves phi and the window size in the caller's variables for cameraStepEnd, so it must run
 * first. keyStep changes theta and the scales in place, and a new theta reaches the matrices at
 * the next camera step.
 */
#include "display/camera_controls.h"

#include <glm/gtc/type_ptr.hpp>

#include "data/scene_state.h"
#include "display/camera.h"
#include "display/vertex_buffer.h"
#include "mesh/relief_mesh.h"

static_assert(keyUp == GLFW_KEY_UP && keyDown == GLFW_KEY_DOWN && keyLeft == GLFW_KEY_LEFT &&
                  keyRight == GLFW_KEY_RIGHT && keyE == GLFW_KEY_E,
              "the key step's codes are GLFW's");

void cameraStepBegin(GLFWwindow* window, float theta, float& phi, int& width, int& height) {
  phi = cameraElevation(theta);
  glfwGetWindowSize(window, &width, &height);
}

void cameraStepEnd(float theta, float phi, int width, int height, float& aspect) {
  const glm::mat4 projection = projectionMatrix(aspectRatio(width, height, aspect));
  const glm::mat4 view = viewMatrix(theta, phi);
  const glm::mat4 model = modelMatrix();
  // glm stores matrices by column, as OpenGL reads them, hence GL_FALSE for no transposing.
  glUniformMatrix4fv(uniform_proj, 1, GL_FALSE, glm::value_ptr(projection));
  glUniformMatrix4fv(uniform_view, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(uniform_model, 1, GL_FALSE, glm::value_ptr(model));
}

void keyStep(GLFWwindow* window, float& heightScale, float& colorScale, float& theta,
             GLuint vertexArrayID, GLuint vertexBuffer) {
  // With sticky keys on, reading a key also clears a tap that has already ended.
  const auto isDown = [window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; };
  if (applyKeys(isDown, heightScale, colorScale, theta)) {
    updateRepr(heightScale, colorScale);
    uploadVertexArrays(vertexArrayID, vertexBuffer);
  }
}
