/*
 * Turns the camera angle theta into matrices, and the pressed keys into new scales and a new
 * theta. cameraElevation derives phi from theta, eyePoint places the eye from both, and viewMatrix
 * builds on that point. applyKeys takes its steps from scaledBy and turned, the latter reading the
 * global dangle.
 */
#include "display/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "data/scene_state.h"

float cameraElevation(float theta) {
  // The square keeps phi between about 0.449 and 0.949 radians, below pi/2, so the cross product
  // in viewMatrix has a length to normalize.
  const double s = sinf(theta);  // sine in float, widened
  return static_cast<float>(pi / 7 + 0.5 * s * s);
}

float aspectRatio(int width, int height, float& aspect) {
  if (width > 0 && height > 0) aspect = static_cast<float>(width) / static_cast<float>(height);
  return aspect;
}

glm::mat4 projectionMatrix(float aspect) {
  return glm::perspective(glm::radians(66.0f), aspect, 0.1f, 4.0f);
}

glm::vec3 eyePoint(float theta, float phi) {
  return glm::vec3(cosf(theta) * cosf(phi), sinf(theta) * cosf(phi), sinf(phi));
}

glm::mat4 viewMatrix(float theta, float phi) {
  const glm::vec3 eye = eyePoint(theta, phi);
  const glm::vec3 tangent(-sinf(theta) * cosf(phi), cosf(theta) * cosf(phi), 0.0f);
  const glm::vec3 target(static_cast<float>(0.0), static_cast<float>(-0.1),
                         static_cast<float>(-0.05));
  const glm::vec3 up = glm::normalize(glm::cross(eye, tangent));
  return glm::lookAt(eye, target, up);
}

glm::mat4 modelMatrix() {
  const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), glm::vec3(1.9f, 1.9f, 1.9f));
  // The shift reaches a vertex before the scale does: (0, 0, 0) goes to (-0.5, -0.5, 0), then to
  // (-0.95, -0.95, 0).
  return glm::translate(scaled, glm::vec3(-0.5f, -0.5f, 0.0f));
}

float scaledBy(float scale, double factor) {
  const float scaled = static_cast<float>(static_cast<double>(scale) * factor);
  return scaled >= minScale && scaled <= maxScale ? scaled : scale;
}

float turned(float theta) { return static_cast<float>(static_cast<double>(theta) + dangle); }

bool applyKeys(const std::function<bool(int key)>& isDown, float& heightScale, float& colorScale,
               float& theta) {
  bool rebuild = true;
  if (isDown(keyUp)) {
    heightScale = scaledBy(heightScale, 1.5);
  } else if (isDown(keyDown)) {
    // Not the inverse of the Up step: from 1, Up then Down gives 1.125.
    heightScale = scaledBy(heightScale, 0.75);
  } else if (isDown(keyLeft)) {
    colorScale = scaledBy(colorScale, 0.75);
  } else if (isDown(keyRight)) {
    colorScale = scaledBy(colorScale, 1.5);
  } else {
    rebuild = false;
  }
  if (isDown(keyE)) theta = turned(theta);
  return rebuild;
}
