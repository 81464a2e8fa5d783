#include "drawing/camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "data/scene_state.h"

float cameraElevation(float theta) {
  const double s = sinf(theta);  // sine in float, widened
  return static_cast<float>(pi / 7 + 0.5 * s * s);
}

float aspectRatio(int width, int height, float& aspect) {
  if (width > 0 && height > 0) aspect = static_cast<float>(width) / static_cast<float>(height);
  return aspect;
}

float tiltedElevation(float phi, float tilt) {
  return glm::clamp(phi + tilt, minElevation, maxElevation);
}

float elevation(const Camera& camera) {
  return tiltedElevation(cameraElevation(camera.theta), camera.tilt);
}

float draggedAzimuth(float theta, double dx) {
  return static_cast<float>(static_cast<double>(theta) - dx * radiansPerPixel);
}

float draggedTilt(float tilt, double dy) {
  // The elevation without tilt runs from pi/7 to pi/7 + 0.5.
  const float lowest = minElevation - static_cast<float>(pi / 7 + 0.5);
  const float highest = maxElevation - static_cast<float>(pi / 7);
  const float tilted = static_cast<float>(static_cast<double>(tilt) + dy * radiansPerPixel);
  return glm::clamp(tilted, lowest, highest);
}

float zoomedDistance(float distance, double notches) {
  const float zoomed =
      static_cast<float>(static_cast<double>(distance) * std::pow(zoomPerNotch, notches));
  return glm::clamp(zoomed, minDistance, maxDistance);
}

float farPlane(float distance) { return distance + 3.0f; }

glm::mat4 projectionMatrix(float aspect, float distance) {
  return glm::perspective(glm::radians(66.0f), aspect, 0.1f, farPlane(distance));
}

glm::vec3 eyePoint(float theta, float phi, float distance) {
  return distance * glm::vec3(cosf(theta) * cosf(phi), sinf(theta) * cosf(phi), sinf(phi));
}

glm::mat4 viewMatrix(float theta, float phi, float distance) {
  const glm::vec3 eye = eyePoint(theta, phi, distance);
  const glm::vec3 tangent(-sinf(theta) * cosf(phi), cosf(theta) * cosf(phi), 0.0f);
  const glm::vec3 target(static_cast<float>(0.0), static_cast<float>(-0.1),
                         static_cast<float>(-0.05));
  const glm::vec3 up = glm::normalize(glm::cross(eye, tangent));
  return glm::lookAt(eye, target, up);
}

glm::mat4 modelMatrix() {
  const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), glm::vec3(1.9f, 1.9f, 1.9f));
  return glm::translate(scaled, glm::vec3(-0.5f, -0.5f, 0.0f));
}

float scaledBy(float scale, double factor) {
  const float scaled = static_cast<float>(static_cast<double>(scale) * factor);
  return scaled >= minScale && scaled <= maxScale ? scaled : scale;
}

float turned(float theta) { return static_cast<float>(static_cast<double>(theta) + dangle); }

float heldScale(float scale, double factor, int frames) {
  // A step that changes the scale multiplies it by 1.5 or 0.75, rounded to
  // float, and keeps it within minScale...maxScale (2^-32...2^32): after at
  // most log(2^64) / log(4/3) < 155 such steps the next would leave the range
  // and changes nothing. A step that changes nothing is a fixed point: every
  // later step starts from the same scale and gives it again.
  for (int frame = 0; frame < frames; ++frame) {
    const float next = scaledBy(scale, factor);
    if (next == scale) break;
    scale = next;
  }
  return scale;
}

bool applyKeys(const std::function<bool(int key)>& isDown, MeshScales& scales, Camera& camera) {
  bool rebuild = false;
  for (const ScaleKey& scaleKey : scaleKeys) {
    if (isDown(scaleKey.key)) {
      float& scale = scaleKey.heights ? scales.heightScale : scales.colorScale;
      scale = scaledBy(scale, scaleKey.factor);
      rebuild = true;
      break;
    }
  }
  if (isDown(keyE)) camera.theta = turned(camera.theta);
  return rebuild;
}
