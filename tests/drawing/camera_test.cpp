// Guards the camera arithmetic: the first frame's elevation and eye point;
// the model matrix, the viewer's fixed one in the square and scaled by a
// true shape; the view that looks from the eye toward the target; the aspect
// ratio kept through a zero-sized window; the key steps with their
// float-double-float rounding and the bounds of the two scales; the key
// step's chain read through a fake sticky keyboard; the mouse's tilt and
// distance, which at their start values leave every matrix as the keys give
// it; the fit of the camera to the land, within the margin on both axes and
// touching it on one, whatever the land, the map's shape, the turn, tilt and
// aspect.
#include "drawing/camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "support/scene_test_support.h"

namespace {

TEST(Camera, FirstFrame) {
  EXPECT_EQ(bitsOf(startAzimuth), bitsOf(-1.5707963705062866f));
  EXPECT_EQ(bitsOf(cameraElevation(startAzimuth)), bitsOf(0.9487989544868469f));
  const glm::vec3 eye = eyePoint(startAzimuth, cameraElevation(startAzimuth));
  EXPECT_NEAR(eye.x, 0.0f, 1e-6f);
  EXPECT_NEAR(eye.y, -0.58266f, 1e-5f);
  EXPECT_NEAR(eye.z, 0.81272f, 1e-5f);
  EXPECT_NEAR(glm::length(eye), 1.0f, 1e-6f) << "the eye stays on the unit sphere";
}

TEST(Camera, ElevationFollowsTheAzimuth) {
  EXPECT_EQ(cameraElevation(0.0f), static_cast<float>(pi / 7));
  for (float theta = -7.0f; theta < 7.0f; theta += 0.37f) {
    const float phi = cameraElevation(theta);
    EXPECT_GE(phi, static_cast<float>(pi / 7));
    EXPECT_LE(phi, static_cast<float>(pi / 7 + 0.5));
  }
}

// The map's shapes the tests draw in: the viewer's square, a tall country
// (Chile's east-west share) and a wide one (Indonesia's north-south share).
ModelProportions shapeOf(double eastWest, double northSouth) {
  ModelProportions shape;
  shape.trueRatio = eastWest != 1.0 || northSouth != 1.0;
  shape.eastWest = eastWest;
  shape.northSouth = northSouth;
  return shape;
}
const ModelProportions square = shapeOf(1.0, 1.0);
const ModelProportions tall = shapeOf(0.1714, 1.0);
const ModelProportions wide = shapeOf(1.0, 0.3493);

TEST(Camera, ModelMatrixScalesTheMapAroundItsCentre) {
  // The square's matrix is the viewer's fixed one, bit for bit.
  const glm::mat4 m = modelMatrix(square);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bitsOf(m[i][i]), bitsOf(1.9f));
  EXPECT_EQ(bitsOf(m[3][0]), bitsOf(-0.95f));
  EXPECT_EQ(bitsOf(m[3][1]), bitsOf(-0.95f));
  EXPECT_EQ(m[3][2], 0.0f);
  EXPECT_EQ(m[3][3], 1.0f);
  // In a true shape each side is its share of the square's 1.9, heights
  // stay 1.9, and the map's centre stays at the origin.
  for (const ModelProportions& shape : {square, tall, wide}) {
    SCOPED_TRACE(shape.eastWest);
    const glm::mat4 t = modelMatrix(shape);
    EXPECT_EQ(bitsOf(t[0][0]), bitsOf(static_cast<float>(1.9f * shape.eastWest)));
    EXPECT_EQ(bitsOf(t[1][1]), bitsOf(static_cast<float>(1.9f * shape.northSouth)));
    EXPECT_EQ(bitsOf(t[2][2]), bitsOf(1.9f));
    const glm::vec4 centre = t * glm::vec4(0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(centre)), 0.0f, 1e-6f);
    const glm::vec4 corner = t * glm::vec4(1.0f, 1.0f, 0.25f, 1.0f);
    EXPECT_NEAR(corner.x, 0.95 * shape.eastWest, 1e-6);
    EXPECT_NEAR(corner.y, 0.95 * shape.northSouth, 1e-6);
    EXPECT_NEAR(corner.z, 0.475, 1e-6);
  }
}

TEST(Camera, ViewPutsTheEyeAtTheOriginLookingAtTheTarget) {
  for (float theta : {startAzimuth, 0.0f, 1.0f, 2.5f}) {
    SCOPED_TRACE(theta);
    const float phi = cameraElevation(theta);
    const glm::mat4 view = viewMatrix(theta, phi);
    const glm::vec4 eye = view * glm::vec4(eyePoint(theta, phi), 1.0f);
    EXPECT_NEAR(glm::length(glm::vec3(eye)), 0.0f, 1e-6f);
    const glm::vec4 target = view * glm::vec4(0.0f, -0.1f, -0.05f, 1.0f);
    EXPECT_NEAR(target.x, 0.0f, 1e-6f);
    EXPECT_NEAR(target.y, 0.0f, 1e-6f);
    EXPECT_LT(target.z, 0.0f) << "the target lies ahead";
    // World up (+z) points up on the screen.
    const glm::vec4 up = view * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_GT(up.y, 0.0f);
  }
}

TEST(Camera, ProjectionOf66DegreesKeepsTheLastValidAspect) {
  float aspect = startAspect;
  EXPECT_EQ(aspectRatio(2560, 1600, aspect), 1.6f);
  EXPECT_EQ(aspectRatio(1000, 500, aspect), 2.0f);
  EXPECT_EQ(aspectRatio(0, 0, aspect), 2.0f) << "a minimised window keeps the last ratio";
  EXPECT_EQ(aspectRatio(800, 0, aspect), 2.0f);
  EXPECT_EQ(aspectRatio(0, 600, aspect), 2.0f);
  const glm::mat4 p = projectionMatrix(2.0f);
  EXPECT_NEAR(p[1][1], 1.0f / std::tan(glm::radians(33.0f)), 1e-6f);
  EXPECT_NEAR(p[0][0], p[1][1] / 2.0f, 1e-6f);
  // Near 0.1 maps to depth -1, far 4.0 to +1.
  const glm::vec4 nearPoint = p * glm::vec4(0, 0, -0.1f, 1);
  const glm::vec4 farPoint = p * glm::vec4(0, 0, -4.0f, 1);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-5f);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

TEST(Keys, ScaleStepsRoundThroughDouble) {
  EXPECT_EQ(scaledBy(scaledBy(1.0f, 1.5), 0.75), 1.125f) << "Up then Down";
  EXPECT_EQ(scaledBy(scaledBy(1.0f, 0.75), 1.5), 1.125f) << "Down then Up";
  // Every step that stays within the bounds is the plain float-double-float
  // product, over every scale that a held key reaches.
  for (const double factor : {1.5, 0.75}) {
    float scale = 1.0f;
    for (int frame = 0; frame < 200; ++frame) {
      const float plain = static_cast<float>(static_cast<double>(scale) * factor);
      const float next = scaledBy(scale, factor);
      if (plain >= minScale && plain <= maxScale) {
        ASSERT_EQ(bitsOf(next), bitsOf(plain)) << "factor " << factor << ", frame " << frame;
      } else {
        ASSERT_EQ(bitsOf(next), bitsOf(scale)) << "factor " << factor << ", frame " << frame;
      }
      scale = next;
    }
  }
}

TEST(Keys, ScaleStopsAtItsBoundsAndComesBack) {
  // The bounds themselves are inside.
  EXPECT_EQ(scaledBy(0x1p31f, 2.0), maxScale);
  EXPECT_EQ(scaledBy(0x1p-31f, 0.5), minScale);
  EXPECT_EQ(scaledBy(maxScale, 1.5), maxScale);
  EXPECT_EQ(scaledBy(minScale, 0.75), minScale);

  // Up held from 1: 54 steps, then the scale stays below 2^32 for good.
  float scale = 1.0f;
  int changes = 0;
  for (int frame = 0; frame < 300; ++frame) {
    const float next = scaledBy(scale, 1.5);
    if (next != scale) ++changes;
    scale = next;
  }
  EXPECT_EQ(changes, 54);
  EXPECT_LE(scale, maxScale);
  EXPECT_GT(static_cast<double>(scale) * 1.5, static_cast<double>(maxScale));
  // Down held: back under 1 in 77 frames (1.5^54 * 0.75^76 > 1), then down to
  // the lower bound, where it stays; Up held comes back above 1.
  int frames = 0;
  while (scale > 1.0f && frames < 1000) {
    scale = scaledBy(scale, 0.75);
    ++frames;
  }
  EXPECT_EQ(frames, 77);
  EXPECT_GE(scale, 0.75f);
  for (int frame = 0; frame < 300; ++frame) scale = scaledBy(scale, 0.75);
  EXPECT_GE(scale, minScale);
  EXPECT_LT(static_cast<double>(scale) * 0.75, static_cast<double>(minScale));
  frames = 0;
  while (scale < 1.0f && frames < 1000) {
    scale = scaledBy(scale, 1.5);
    ++frames;
  }
  EXPECT_LT(frames, 1000);
  EXPECT_LT(scale, 1.5f);
}

TEST(Keys, TurnAddsDangleInDouble) {
  const float once = turned(startAzimuth);
  EXPECT_EQ(bitsOf(once), bitsOf(static_cast<float>(-1.5707963705062866 + pi / 1024)));
  float theta = 0.0f;
  for (int i = 0; i < 2048; ++i) theta = turned(theta);
  EXPECT_NEAR(theta, 2 * pi, 1e-4) << "2048 frames make a full turn";
}

// GLFW's keyboard in sticky mode: a held key reads as down; a key tapped
// (pressed and released between two reads) reads as down once, the next time
// it is read, and stays pending for as long as nothing reads it.
class StickyKeyboard {
 public:
  void hold(const std::set<int>& keys) { held_ = keys; }
  void tap(const std::set<int>& keys) { pending_.insert(keys.begin(), keys.end()); }
  bool isDown(int key) {
    if (held_.count(key) != 0) return true;
    return pending_.erase(key) != 0;
  }

 private:
  std::set<int> held_;
  std::set<int> pending_;
};

// theta after `frames` turns from the start azimuth, each the double sum
// rounded to float.
float startAzimuthTurned(int frames) {
  float theta = static_cast<float>(-pi / 2);
  for (int i = 0; i < frames; ++i)
    theta = static_cast<float>(static_cast<double>(theta) + pi / 1024);
  return theta;
}

TEST(Keys, StepReadsTheChainUpToTheFirstKeyDown) {
  struct Frame {
    std::set<int> held;    // down for the whole frame
    std::set<int> tapped;  // pressed and released before the frame's key step
    int times = 1;         // frames in a row like this one
  };
  struct Case {
    std::string what;
    std::vector<Frame> frames;
    float heightScale, colorScale, theta;
    int rebuilds;                  // frames that asked for a rebuild
    bool thetaEveryFrame = false;  // theta checked after each frame against E held throughout
  };
  const float start = startAzimuth;
  const float onceTurned = -1.5677284002304077f;
  const std::vector<Case> cases = {
      {"nothing", {{{}, {}}}, 1.0f, 1.0f, start, 0},
      {"Up alone", {{{keyUp}, {}}}, 1.5f, 1.0f, start, 1},
      {"Down alone", {{{keyDown}, {}}}, 0.75f, 1.0f, start, 1},
      {"Left alone", {{{keyLeft}, {}}}, 1.0f, 0.75f, start, 1},
      {"Right alone", {{{keyRight}, {}}}, 1.0f, 1.5f, start, 1},
      {"Up wins over Down", {{{keyUp, keyDown}, {}}}, 1.5f, 1.0f, start, 1},
      {"Up wins over Right", {{{keyUp, keyRight}, {}}}, 1.5f, 1.0f, start, 1},
      {"Left wins over Right", {{{keyLeft, keyRight}, {}}}, 1.0f, 0.75f, start, 1},
      {"E alone turns without a rebuild", {{{keyE}, {}}}, 1.0f, 1.0f, onceTurned, 0},
      {"an arrow with E: both act", {{{keyDown, keyE}, {}}}, 0.75f, 1.0f, onceTurned, 1},
      {"Up then Down", {{{keyUp}, {}}, {{keyDown}, {}}}, 1.125f, 1.0f, start, 2},
      {"Right then Left", {{{keyRight}, {}}, {{keyLeft}, {}}}, 1.0f, 1.125f, start, 2},
      {"a tap of Down while Up is held acts once Up is up",
       {{{keyUp}, {keyDown}}, {{keyUp}, {}}, {{}, {}}},
       2.25f * 0.75f,
       1.0f,
       start,
       3},
      {"a tap of Right while Down is held acts once Down is up",
       {{{keyDown}, {keyRight}}, {{}, {}}, {{}, {}}},
       0.75f,
       1.5f,
       start,
       2},
      {"a tap of E acts in its own frame",
       {{{keyUp}, {keyE}}, {{}, {}}},
       1.5f,
       1.0f,
       onceTurned,
       1},
      // A sum in float parts from the double one in frames 510 to 517 only.
      {"E held for 600 frames from the start azimuth",
       {{{keyE}, {}, 600}},
       1.0f,
       1.0f,
       startAzimuthTurned(600),
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StickyKeyboard keyboard;
    MeshScales scales;
    Camera camera;
    float& heightScale = scales.heightScale;
    float& colorScale = scales.colorScale;
    float& theta = camera.theta;
    int rebuilds = 0, frames = 0;
    for (const Frame& frame : c.frames) {
      for (int i = 0; i < frame.times; ++i) {
        keyboard.hold(frame.held);
        if (i == 0) keyboard.tap(frame.tapped);
        if (applyKeys([&](int key) { return keyboard.isDown(key); }, scales, camera)) ++rebuilds;
        ++frames;
        if (c.thetaEveryFrame && bitsOf(theta) != bitsOf(startAzimuthTurned(frames))) {
          ADD_FAILURE() << "frame " << frames << ": theta " << theta << " against "
                        << startAzimuthTurned(frames);
          break;
        }
      }
    }
    EXPECT_EQ(bitsOf(heightScale), bitsOf(c.heightScale));
    EXPECT_EQ(bitsOf(colorScale), bitsOf(c.colorScale));
    EXPECT_EQ(bitsOf(theta), bitsOf(c.theta)) << theta << " against " << c.theta;
    EXPECT_EQ(rebuilds, c.rebuilds);
  }
}

// The matrices as they were before the mouse had a share in the view, written
// out from their definition: far plane 4.0, eye on the unit sphere.
glm::mat4 keysOnlyView(float theta, float phi) {
  const glm::vec3 eye(cosf(theta) * cosf(phi), sinf(theta) * cosf(phi), sinf(phi));
  const glm::vec3 tangent(-sinf(theta) * cosf(phi), cosf(theta) * cosf(phi), 0.0f);
  const glm::vec3 target(0.0f, static_cast<float>(-0.1), static_cast<float>(-0.05));
  return glm::lookAt(eye, target, glm::normalize(glm::cross(eye, tangent)));
}

void expectSameBits(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_EQ(bitsOf(a[c][r]), bitsOf(b[c][r])) << c << "," << r;
}

TEST(Mouse, StartTiltAndDistanceGiveTheKeysOnlyMatricesBitForBit) {
  // theta as E leaves it over a full turn and more, and as drags leave it.
  std::vector<float> azimuths;
  for (int frame = 0; frame <= 2200; frame += 100) azimuths.push_back(startAzimuthTurned(frame));
  for (double dx : {-5000.0, -1.0, 0.5, 333.0}) azimuths.push_back(draggedAzimuth(0.25f, dx));
  for (const float theta : azimuths) {
    SCOPED_TRACE(theta);
    const float phi = cameraElevation(theta);
    EXPECT_EQ(bitsOf(tiltedElevation(phi, startTilt)), bitsOf(phi));
    expectSameBits(viewMatrix(theta, tiltedElevation(phi, startTilt), startDistance),
                   keysOnlyView(theta, phi));
  }
  for (const float aspect : {startAspect, 1.0f, 0.3f, 2.0f}) {
    expectSameBits(projectionMatrix(aspect, startDistance),
                   glm::perspective(glm::radians(66.0f), aspect, 0.1f, 4.0f));
  }
  EXPECT_EQ(farPlane(startDistance), 4.0f);
  // The camera value without a slide uploads the same matrices.
  Camera camera;
  camera.theta = startAzimuthTurned(700);
  camera.tilt = draggedTilt(startTilt, 40.0);
  camera.distance = zoomedDistance(startDistance, 2.0);
  expectSameBits(viewMatrix(camera), viewMatrix(camera.theta, elevation(camera), camera.distance));
  expectSameBits(projectionMatrix(camera, startAspect),
                 projectionMatrix(startAspect, camera.distance));
}

// Land shapes in the map's units, as visibleLandPoints gives them: the box
// from (x0, y0, 0) to (x1, y1, top), its eight corners and a point between.
std::vector<glm::dvec3> landBox(double x0, double y0, double x1, double y1, double top) {
  std::vector<glm::dvec3> points;
  for (double x : {x0, x1})
    for (double y : {y0, y1})
      for (double z : {0.0, top}) points.emplace_back(x, y, z);
  points.emplace_back((x0 + x1) / 2, (y0 + y1) / 2, top / 2);
  return points;
}

// Where the points fall in a picture of `aspect` through the camera's float
// matrices, as the GL draws them: the least and greatest x and y of the
// normalised device coordinates, and the least depth ahead of the eye.
struct Shown {
  float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  float nearest = INFINITY;
};
Shown shownOf(const Camera& camera, const ModelProportions& shape, float aspect,
              const std::vector<glm::dvec3>& points) {
  const glm::mat4 eye = viewMatrix(camera) * modelMatrix(shape);
  const glm::mat4 clip = projectionMatrix(camera, aspect) * eye;
  Shown shown;
  for (const glm::dvec3& p : points) {
    const glm::vec4 c = clip * glm::vec4(glm::vec3(p), 1.0f);
    shown.left = std::min(shown.left, c.x / c.w);
    shown.right = std::max(shown.right, c.x / c.w);
    shown.bottom = std::min(shown.bottom, c.y / c.w);
    shown.top = std::max(shown.top, c.y / c.w);
    shown.nearest = std::min(shown.nearest, -(eye * glm::vec4(glm::vec3(p), 1.0f)).z);
  }
  return shown;
}

TEST(Fit, EveryLandWithinTheMarginAndTouchingItOnItsWidestAxis) {
  struct Case {
    const char* what;
    std::vector<glm::dvec3> land;
  };
  const Case lands[] = {
      {"tall: a north-south strip", landBox(0.45, 0.02, 0.55, 0.98, 0.06)},
      {"wide: an east-west strip", landBox(0.0, 0.45, 1.0, 0.52, 0.02)},
      {"small: an island in a corner", landBox(0.8, 0.05, 0.92, 0.13, 0.02)},
      {"scattered: two islands far apart",
       [] {
         std::vector<glm::dvec3> two = landBox(0.05, 0.9, 0.1, 0.95, 0.03);
         const std::vector<glm::dvec3> other = landBox(0.9, 0.1, 0.92, 0.15, 0.01);
         two.insert(two.end(), other.begin(), other.end());
         return two;
       }()},
      {"past the map: up to the sea quad's rim", landBox(-0.5, -0.5, 1.5, 1.5, 0.5)},
  };
  std::vector<Camera> cameras(3);
  cameras[1].theta = startAzimuthTurned(512);  // from the east
  cameras[1].tilt = draggedTilt(startTilt, 150.0);
  cameras[2].theta = startAzimuthTurned(1300);
  cameras[2].tilt = draggedTilt(startTilt, -1e6);  // as low as it goes
  cameras[2].distance = maxDistance;
  const float tolerance = 1e-4f;  // the float matrices against the double fit
  for (const Case& c : lands) {
    for (const Camera& camera : cameras) {
      for (const ModelProportions& shape : {square, tall, wide})
        for (const float aspect : {startAspect, 0.25f, 1.0f, 5.0f}) {
          SCOPED_TRACE(std::string(c.what) + ", theta " + std::to_string(camera.theta) +
                       ", aspect " + std::to_string(aspect) + ", shape " +
                       std::to_string(shape.eastWest) + " x " + std::to_string(shape.northSouth));
          const Camera fitted = fittedCamera(camera, shape, aspect, c.land);
          EXPECT_EQ(bitsOf(fitted.theta), bitsOf(camera.theta));
          EXPECT_EQ(bitsOf(fitted.tilt), bitsOf(camera.tilt));
          EXPECT_EQ(bitsOf(fitted.distance), bitsOf(camera.distance));
          // It looks the same way: the view's rotation is the orbit's.
          const glm::mat4 view = viewMatrix(fitted);
          const glm::mat4 orbit = viewMatrix(camera.theta, elevation(camera), camera.distance);
          for (int i = 0; i < 3; ++i) EXPECT_EQ(view[i], orbit[i]);

          const Shown shown = shownOf(fitted, shape, aspect, c.land);
          const float reach = static_cast<float>(fitReach);
          EXPECT_GE(shown.left, -reach - tolerance);
          EXPECT_LE(shown.right, reach + tolerance);
          EXPECT_GE(shown.bottom, -reach - tolerance);
          EXPECT_LE(shown.top, reach + tolerance);
          const bool across = shown.left < -reach + tolerance && shown.right > reach - tolerance;
          const bool down = shown.bottom < -reach + tolerance && shown.top > reach - tolerance;
          EXPECT_TRUE(across || down)
              << "spans " << shown.left << "..." << shown.right << " across, " << shown.bottom
              << "..." << shown.top << " down";
          // Not cut by the near plane, nor by the far one.
          EXPECT_GE(shown.nearest, 2 * fitted.nearClip - tolerance);
          EXPECT_LE(fitted.nearClip, nearPlane);
          const glm::mat4 clip = projectionMatrix(fitted, aspect) * view * modelMatrix(shape);
          for (const glm::dvec3& p : c.land) {
            const glm::vec4 q = clip * glm::vec4(glm::vec3(p), 1.0f);
            ASSERT_LT(q.z / q.w, 1.0f);
          }
        }
    }
  }
}

TEST(Fit, FurtherBackTheLandStaysWithinTheMarginOnBothAxes) {
  const std::vector<glm::dvec3> land = landBox(0.45, 0.02, 0.55, 0.98, 0.06);
  Camera camera;
  camera.theta = startAzimuthTurned(300);
  const float tolerance = 1e-4f;
  // The least distance back: below 0 here, the eye comes nearer.
  const double least = fittedBack(camera, tall, startAspect, land);
  EXPECT_EQ(bitsOf(fittedCamera(camera, tall, startAspect, land).slide.z),
            bitsOf(static_cast<float>(least)));
  EXPECT_EQ(bitsOf(fittedCamera(camera, tall, startAspect, land, least - 0.5).slide.z),
            bitsOf(static_cast<float>(least)))
      << "never nearer than the least";
  for (const double further : {0.2, 1.0}) {
    SCOPED_TRACE(further);
    const Camera fitted = fittedCamera(camera, tall, startAspect, land, least + further);
    EXPECT_EQ(bitsOf(fitted.slide.z), bitsOf(static_cast<float>(least + further)));
    const Shown shown = shownOf(fitted, tall, startAspect, land);
    const float reach = static_cast<float>(fitReach);
    for (const float edge : {-shown.left, shown.right, -shown.bottom, shown.top}) {
      EXPECT_LT(edge, reach - tolerance) << "within the margin, touching it nowhere";
    }
    EXPECT_GT(shown.top, 0.0f);
    EXPECT_LT(shown.bottom, 0.0f) << "across the middle";
  }
}

TEST(Fit, ATinyLandStaysBeyondTheNearPlaneAndNoLandLeavesTheCamera) {
  const std::vector<glm::dvec3> speck = {{0.3, 0.6, 0.0001}, {0.30001, 0.6, 0.0}};
  const Camera fitted = fittedCamera(Camera(), square, startAspect, speck);
  const Shown shown = shownOf(fitted, square, startAspect, speck);
  EXPECT_NEAR(shown.nearest, fitNearest, 1e-5);
  EXPECT_NEAR(fitted.nearClip, fitNearest / 2, 1e-6) << "the near plane half-way to the land";
  EXPECT_LT(shown.right - shown.left, 0.5f) << "too small to fill the picture at that depth";
  EXPECT_NEAR((shown.left + shown.right) / 2, 0.0f, 0.02f) << "but in its middle";
  EXPECT_NEAR((shown.bottom + shown.top) / 2, 0.0f, 0.02f);

  Camera moved;
  moved.theta = 2.0f;
  moved.slide = glm::vec3(0.1f, 0.2f, 0.3f);
  const Camera unfitted = fittedCamera(moved, square, startAspect, {});
  EXPECT_EQ(unfitted.theta, 2.0f);
  EXPECT_EQ(unfitted.slide, glm::vec3(0.0f)) << "the orbit's own view";
  EXPECT_EQ(unfitted.nearClip, nearPlane);
}

TEST(Mouse, TiltKeepsTheElevationWithin5And85Degrees) {
  EXPECT_NEAR(minElevation, 0.0872665f, 1e-6f);
  EXPECT_NEAR(maxElevation, 1.4835299f, 1e-6f);
  struct Case {
    const char* what;
    double dy;  // pixels dragged from tilt 0, down positive
  };
  const std::vector<Case> cases = {
      {"a small drag up", -10.0}, {"a small drag down", 10.0},     {"far up", -1e6},
      {"far down", 1e6},          {"exactly to the bound", 100.0}, {"none", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float tilt = draggedTilt(startTilt, c.dy);
    for (float theta = -4.0f; theta < 4.0f; theta += 0.1f) {
      const float phi = tiltedElevation(cameraElevation(theta), tilt);
      ASSERT_GE(phi, minElevation);
      ASSERT_LE(phi, maxElevation);
      // Within the bounds the tilt is added as it is.
      const float sum = cameraElevation(theta) + tilt;
      if (sum >= minElevation && sum <= maxElevation) {
        ASSERT_EQ(phi, sum);
      }
    }
  }
  // A drag down raises the eye, a drag up lowers it.
  const float phi = cameraElevation(startAzimuth);
  EXPECT_GT(tiltedElevation(phi, draggedTilt(startTilt, 20.0)), phi);
  EXPECT_LT(tiltedElevation(phi, draggedTilt(startTilt, -20.0)), phi);
  // The tilt stops where it no longer moves the elevation, so a drag back
  // acts at once: at theta 0 (lowest elevation) and from the highest tilt.
  const float top = draggedTilt(startTilt, 1e6);
  EXPECT_EQ(tiltedElevation(cameraElevation(0.0f), top), maxElevation);
  EXPECT_LT(tiltedElevation(cameraElevation(0.0f), draggedTilt(top, -10.0)), maxElevation);
  const float bottom = draggedTilt(startTilt, -1e6);
  EXPECT_EQ(tiltedElevation(cameraElevation(startAzimuth), bottom), minElevation);
  EXPECT_GT(tiltedElevation(cameraElevation(startAzimuth), draggedTilt(bottom, 10.0)),
            minElevation);
}

TEST(Mouse, DragTurnsTheAzimuthInDouble) {
  EXPECT_EQ(bitsOf(draggedAzimuth(startAzimuth, 100.0)),
            bitsOf(static_cast<float>(-1.5707963705062866 - 0.5)));
  EXPECT_LT(draggedAzimuth(startAzimuth, 1.0), startAzimuth)
      << "a drag right turns the map with it";
  EXPECT_EQ(draggedAzimuth(startAzimuth, 0.0), startAzimuth);
}

TEST(Mouse, NoMotionLeavesTheViewAsItIs) {
  // The key step applies the gathered motion every frame: none leaves each value as it is.
  for (float value = -3.5f; value < 3.5f; value += 0.3f) {
    EXPECT_EQ(bitsOf(draggedAzimuth(value, 0.0)), bitsOf(value));
    const float tilt = draggedTilt(startTilt, value * 100.0);
    EXPECT_EQ(bitsOf(draggedTilt(tilt, 0.0)), bitsOf(tilt));
    const float distance = zoomedDistance(startDistance, value);
    EXPECT_EQ(bitsOf(zoomedDistance(distance, 0.0)), bitsOf(distance));
  }
  EXPECT_EQ(bitsOf(draggedTilt(startTilt, 0.0)), bitsOf(startTilt));
}

TEST(Mouse, WheelKeepsTheDistanceWithin03And3) {
  EXPECT_EQ(zoomedDistance(startDistance, 0.0), 1.0f);
  EXPECT_EQ(bitsOf(zoomedDistance(startDistance, 1.0)), bitsOf(0.9f));
  EXPECT_EQ(bitsOf(zoomedDistance(startDistance, -1.0)), bitsOf(static_cast<float>(1 / 0.9)));
  float in = startDistance, out = startDistance;
  for (int notch = 0; notch < 100; ++notch) {
    in = zoomedDistance(in, 1.0);
    out = zoomedDistance(out, -1.0);
  }
  EXPECT_EQ(in, minDistance);
  EXPECT_EQ(out, maxDistance);
  EXPECT_LT(zoomedDistance(out, 1.0), maxDistance) << "the bound is left at the first notch back";
  EXPECT_GT(zoomedDistance(in, -1.0), minDistance);
  // The eye moves along its line of sight: same direction, scaled length.
  const float phi = cameraElevation(startAzimuth);
  const glm::vec3 unit = eyePoint(startAzimuth, phi);
  const glm::vec3 far = eyePoint(startAzimuth, phi, maxDistance);
  EXPECT_NEAR(glm::length(far), 3.0f, 1e-5f);
  EXPECT_NEAR(glm::dot(glm::normalize(far), unit), 1.0f, 1e-6f);
}

TEST(Mouse, FarPlaneHoldsTheWholeMapAtEveryDistance) {
  // The corners of the map's box in model space: the unit square, from the
  // sunken border cells (-0.25) to twice the highest summit (4810 m / 20000).
  std::vector<glm::vec4> corners;
  for (float x : {0.0f, 1.0f})
    for (float y : {0.0f, 1.0f})
      for (float z : {-0.25f, 2 * 0.2405f}) corners.emplace_back(x, y, z, 1.0f);
  const glm::mat4 model = modelMatrix(square);
  const glm::mat4 fixedFar = glm::perspective(glm::radians(66.0f), startAspect, 0.1f, 4.0f);
  bool cutByFixedFar = false;  // whether a far plane kept at 4.0 would cut some corner
  for (const float distance : {minDistance, 0.5f, startDistance, 2.0f, maxDistance}) {
    const glm::mat4 projection = projectionMatrix(startAspect, distance);
    for (float theta = -4.0f; theta < 4.0f; theta += 0.25f) {
      for (const double dy : {-1e6, 0.0, 1e6}) {
        const float phi = tiltedElevation(cameraElevation(theta), draggedTilt(startTilt, dy));
        const glm::mat4 view = viewMatrix(theta, phi, distance);
        const glm::mat4 clip = projection * view * model;
        for (const glm::vec4& corner : corners) {
          const glm::vec4 p = clip * corner;
          const glm::vec4 q = fixedFar * view * model * corner;
          if (q.w > 0.1f && q.z / q.w > 1.0f) cutByFixedFar = true;
          // In front of the far plane: depth below 1 wherever the point is ahead.
          if (p.w > 0.1f) {
            ASSERT_LT(p.z / p.w, 1.0f) << distance << " " << theta << " " << dy;
          }
        }
      }
    }
  }
  EXPECT_TRUE(cutByFixedFar) << "the views tried reach beyond a far plane of 4.0";
}

}  // namespace
