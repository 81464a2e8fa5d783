// Camera arithmetic of the orbiting view: the camera as one value (turn, tilt,
// distance) that both programs keep, the elevation that follows the azimuth,
// the three matrices, the scale and turn steps of the keys, and the mouse's
// tilt and distance. Pure functions of their arguments, with the float and
// double roundings the view must reproduce.
#pragma once

#include <cmath>
#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "mesh/cell_mesh.h"
#include "mesh/model_proportions.h"

constexpr double pi = 3.14159265358979323846;
constexpr float startAzimuth = static_cast<float>(-pi / 2);  // camera on the -y side
constexpr float startAspect = 2560.0f / 1600.0f;             // aspect of the opened window

// phi = pi/7 + 0.5 sin(theta)^2: the sine in float, the rest in double.
float cameraElevation(float theta);

// width / height in float; a window reporting 0 for either (minimised) keeps
// `aspect` as it was. Updates and returns `aspect`.
float aspectRatio(int width, int height, float& aspect);

// The mouse's share of the view. A vertical drag adds `tilt` (radians) to the
// elevation, the wheel multiplies the eye's distance from the origin by
// `distance`; Home puts both back. With tilt 0 and distance 1 every matrix is
// the one the keys alone give.
constexpr float startTilt = 0.0f;
constexpr float startDistance = 1.0f;
constexpr float minElevation = static_cast<float>(5 * pi / 180);   // radians, 5 degrees
constexpr float maxElevation = static_cast<float>(85 * pi / 180);  // radians, 85 degrees
constexpr float minDistance = 0.3f;
constexpr float maxDistance = 3.0f;
constexpr double radiansPerPixel = 0.005;  // drag of 1257 pixels: a full turn
constexpr double zoomPerNotch = 0.9;       // distance factor of one wheel notch forward

// phi + tilt in float, kept within minElevation...maxElevation; phi itself
// stays within them, so a tilt of 0 gives phi unchanged.
float tiltedElevation(float phi, float tilt);

// Perspective of 66 degrees vertically, near 0.1 (the start's near plane).
constexpr float fieldOfView = 66.0f;  // degrees, vertically
constexpr float nearPlane = 0.1f;

// The camera as the viewer's frame loop and relief-export keep it: the start
// view until keys, drags or the wheel move it. A fitted picture's camera also
// slides the eye in its own frame, keeping where it looks, and may bring the
// near plane closer (fittedCamera); the viewer's never does either.
struct Camera {
  float theta = startAzimuth;      // radians, grows by dangle per frame while E is held
  float tilt = startTilt;          // radians added to the elevation, changed by vertical drags
  float distance = startDistance;  // the eye's distance from the origin, changed by the wheel
  glm::vec3 slide{0.0f};           // the eye moved right, up and back in its own frame (map units)
  float nearClip = nearPlane;      // the near plane's distance from the eye
};

// The elevation phi of the camera: tiltedElevation(cameraElevation(theta), tilt).
float elevation(const Camera& camera);

// The start view after `turnFrames` frames of E, then a vertical drag of
// `tiltPixels` and `zoomNotches` of the wheel, in the viewer's arithmetic.
Camera cameraAfter(int turnFrames, double tiltPixels, double zoomNotches);

// A horizontal drag of dx pixels: theta - dx * radiansPerPixel in double,
// rounded to float; dragging to the right turns the map with the cursor.
float draggedAzimuth(float theta, double dx);

// A vertical drag of dy pixels (down is positive) raises the eye: tilt +
// dy * radiansPerPixel in double, rounded to float, kept where it still
// moves the elevation at some azimuth (beyond, the elevation's bounds hold).
float draggedTilt(float tilt, double dy);

// `notches` of the wheel (forward is positive) bring the eye nearer:
// distance * zoomPerNotch^notches in double, rounded to float, kept within
// minDistance...maxDistance.
float zoomedDistance(float distance, double notches);

// The far plane: 4.0 at distance 1 and further out as the eye moves away.
// The eye is `distance` from the origin and the map, with its relief up to
// several times the start heights, lies within 3 of the origin, so no part
// of it is further from the eye than the far plane.
float farPlane(float distance);

// Perspective of fieldOfView, near nearPlane, far farPlane(distance).
glm::mat4 projectionMatrix(float aspect, float distance = startDistance);

// The eye at `distance` from the origin at azimuth theta and elevation phi,
// looking at a point just below and in front of the map's centre, its up
// vector square to the orbit.
glm::mat4 viewMatrix(float theta, float phi, float distance = startDistance);
glm::vec3 eyePoint(float theta, float phi, float distance = startDistance);

// Scales the unit square of the map around its centre (0.5, 0.5, 0): heights
// by 1.9, east-west and north-south by 1.9 times their shares of the square
// in `shape` (1.9 x 1.9 x 1.9, the viewer's fixed matrix bit for bit, in the
// square). Only scales and moves: its diagonal is the scale on each axis.
glm::mat4 modelMatrix(const ModelProportions& shape);

// The matrices of `camera` as a frame uploads them. The view is
// viewMatrix(theta, elevation, distance) with the eye moved by `slide` in its
// own frame, which turns nothing; the far plane is farPlane(distance +
// |slide|), as the eye is no further than that from the origin, and the near
// plane nearClip. With no slide and the start's near plane both are those of
// the orbit, bit for bit.
glm::mat4 projectionMatrix(const Camera& camera, float aspect);
glm::mat4 viewMatrix(const Camera& camera);

// The share of the picture's half-width and half-height that a fitted land
// reaches: a margin of 2.5 % of the picture on every side.
constexpr double fitReach = 0.95;

// The nearest a fitted land comes to the eye: a hundredth of the start's
// distance, so that a speck of land does not bring the eye onto it. A land
// that comes nearer than nearPlane takes the near plane half-way to it.
constexpr double fitNearest = 0.01;

// `camera` with its turn, tilt and distance on the orbit, looking the same
// way, its eye slid in its own frame so that every point of `land` (the map's
// units, as visibleLandPoints or visibleLandHull gives them, drawn in
// `shape`) lies within fitReach of the middle of a picture of `aspect` on
// both axes, centred across and down, and on the axis where the land is
// widest in the picture touches fitReach on both sides, unless some land
// would then come nearer than fitNearest: then it is at fitNearest and the
// land fills less of the picture (a speck of land). With `back` above that
// least distance the eye stands that far back instead (a turn's one
// distance), the land then within the reach on both axes. The near plane is
// at most half-way to the land. No land: `camera` as it is, without a slide.
Camera fittedCamera(const Camera& camera, const ModelProportions& shape, float aspect,
                    const std::vector<glm::dvec3>& land, double back = -INFINITY);

// The least distance back, in the eye's own frame, at which fittedCamera
// frames `land`: its slide's z without `back`, below 0 where the eye comes
// nearer; minus infinity for no land.
double fittedBack(const Camera& camera, const ModelProportions& shape, float aspect,
                  const std::vector<glm::dvec3>& land);

// Bounds of heightScale and colorScale: far from float overflow and underflow,
// so every array stays finite and the opposite key always brings the map back.
constexpr float minScale = 0x1p-32f;
constexpr float maxScale = 0x1p32f;

// A scale key's step: the float scale times a double factor, rounded to float;
// a step whose result would leave minScale...maxScale leaves the scale as it is.
float scaledBy(float scale, double factor);

// The E key's step: theta + dangle in double, rounded to float.
float turned(float theta);

// A hundred full turns of E (2048 frames each): more frames than anyone means.
// The turn has no period in floats, so the frames cannot be folded into one
// turn; relief-export refuses more.
constexpr int maxTurnFrames = 100 * 2048;

// The keys of the key step, with GLFW's key codes (checked against GLFW's
// header where the window is).
enum Key : int { keyE = 69, keyRight = 262, keyLeft = 263, keyDown = 264, keyUp = 265 };

// The four scale keys in the order the key step reads them, each with its
// factor and the scale it multiplies: the heights, or the site greys.
struct ScaleKey {
  Key key;
  double factor;
  bool heights;
};
constexpr ScaleKey scaleKeys[4] = {
    {keyUp, 1.5, true}, {keyDown, 0.75, true}, {keyLeft, 0.75, false}, {keyRight, 1.5, false}};

// The scale after `frames` frames of a scale key of `factor`, each frame's
// step scaledBy: the same bits as stepping every frame, in at most 156 steps.
float heldScale(float scale, double factor, int frames);

// One frame's key step on the scales and the camera's azimuth, reading the
// keys through `isDown`. The first arrow key down in the order Up, Down, Left,
// Right scales its factor; the keys after it are not read, so a sticky tap on
// one of them waits for a frame in which it is read. Then E, when down, turns
// theta. Returns whether a scale key acted, that is whether the mesh must be
// rebuilt.
bool applyKeys(const std::function<bool(int key)>& isDown, MeshScales& scales, Camera& camera);
