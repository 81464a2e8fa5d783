#include "drawing/camera.h"

#include <algorithm>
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

Camera cameraAfter(int turnFrames, double tiltPixels, double zoomNotches) {
  Camera camera;
  for (int frame = 0; frame < turnFrames; ++frame) camera.theta = turned(camera.theta);  // E's step
  camera.tilt = draggedTilt(camera.tilt, tiltPixels);
  camera.distance = zoomedDistance(camera.distance, zoomNotches);
  return camera;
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

namespace {

// The perspective of every frame, with its near plane and the distance that
// sets its far plane.
glm::mat4 perspectiveFor(float aspect, float nearClip, float distance) {
  return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farPlane(distance));
}

}  // namespace

glm::mat4 projectionMatrix(float aspect, float distance) {
  return perspectiveFor(aspect, nearPlane, distance);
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

glm::mat4 modelMatrix(const ModelProportions& shape) {
  // Each share widened with 1.9f to double, the product rounded to float: a
  // share of 1 gives 1.9f itself.
  const glm::vec3 scale(static_cast<float>(1.9f * shape.eastWest),
                        static_cast<float>(1.9f * shape.northSouth), 1.9f);
  const glm::mat4 scaled = glm::scale(glm::mat4(1.0f), scale);
  return glm::translate(scaled, glm::vec3(-0.5f, -0.5f, 0.0f));
}

glm::mat4 projectionMatrix(const Camera& camera, float aspect) {
  return perspectiveFor(aspect, camera.nearClip, camera.distance + glm::length(camera.slide));
}

glm::mat4 viewMatrix(const Camera& camera) {
  glm::mat4 view = viewMatrix(camera.theta, elevation(camera), camera.distance);
  // Moving the eye by `slide` in its own frame moves every point seen from it
  // by -slide: the translation column only.
  view[3] -= glm::vec4(camera.slide, 0.0f);
  return view;
}

namespace {

// Where the land stands before the eye of `camera`, seen through a picture
// of `aspect`. Each point q in the frame of the unslid eye, which looks down
// -z. Seen from the eye slid to e, it is at q - e, and it lies within the
// picture's reach across when |q.x - e.x| <= kx (e.z - q.z), kx being the
// reach's share of the half-width at depth 1; so on both sides:
//   e.x >= (q.x + kx q.z) - kx e.z   and   e.x <= (q.x - kx q.z) + kx e.z.
// Over all points: e.x >= hiX - kx e.z and e.x <= loX + kx e.z, which some
// e.x meets exactly when e.z >= (hiX - loX) / (2 kx), and then the middle
// (hiX + loX) / 2 always does. The same holds down with ky. The least e.z
// that meets both axes is the fit: exact, in one pass, without a search.
struct LandInView {
  double hiX = -INFINITY, loX = INFINITY, hiY = -INFINITY, loY = INFINITY;
  double nearest = -INFINITY;  // the greatest q.z: the land nearest the eye
  double least = -INFINITY;    // the least e.z that frames it all (below 0: nearer)
};

LandInView landInView(const Camera& camera, const ModelProportions& shape, float aspect,
                      const std::vector<glm::dvec3>& land) {
  LandInView in;
  if (land.empty()) return in;
  const glm::dmat4 toEye =
      glm::dmat4(viewMatrix(camera.theta, elevation(camera), camera.distance)) *
      glm::dmat4(modelMatrix(shape));
  const double ky = fitReach * std::tan(glm::radians(static_cast<double>(fieldOfView)) / 2);
  const double kx = ky * static_cast<double>(aspect);
  for (const glm::dvec3& p : land) {
    const glm::dvec3 q(toEye * glm::dvec4(p, 1.0));
    in.hiX = std::max(in.hiX, q.x + kx * q.z);
    in.loX = std::min(in.loX, q.x - kx * q.z);
    in.hiY = std::max(in.hiY, q.y + ky * q.z);
    in.loY = std::min(in.loY, q.y - ky * q.z);
    in.nearest = std::max(in.nearest, q.z);
  }
  in.least = std::max(
      {(in.hiX - in.loX) / (2 * kx), (in.hiY - in.loY) / (2 * ky), in.nearest + fitNearest});
  return in;
}

}  // namespace

double fittedBack(const Camera& camera, const ModelProportions& shape, float aspect,
                  const std::vector<glm::dvec3>& land) {
  return landInView(camera, shape, aspect, land).least;
}

Camera fittedCamera(const Camera& camera, const ModelProportions& shape, float aspect,
                    const std::vector<glm::dvec3>& land, double back) {
  Camera fitted = camera;
  fitted.slide = glm::vec3(0.0f);
  fitted.nearClip = nearPlane;
  if (land.empty()) return fitted;
  const LandInView in = landInView(camera, shape, aspect, land);
  back = std::max(back, in.least);
  fitted.slide = glm::vec3(glm::dvec3((in.hiX + in.loX) / 2, (in.hiY + in.loY) / 2, back));
  // Depths are back - q.z; the nearest land is at least fitNearest away.
  fitted.nearClip = static_cast<float>(std::min<double>(nearPlane, (back - in.nearest) / 2));
  return fitted;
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
