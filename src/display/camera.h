// Camera arithmetic of the orbiting view: the elevation that follows the
// azimuth, the three matrices, and the scale and turn steps of the keys. Pure
// functions of their arguments, with the float and double roundings the view
// must reproduce.
#pragma once

#include <functional>
#include <glm/glm.hpp>

constexpr double pi = 3.14159265358979323846;
constexpr float startAzimuth = static_cast<float>(-pi / 2);  // camera on the -y side
constexpr float startAspect = 2560.0f / 1600.0f;             // aspect of the opened window

// phi = pi/7 + 0.5 sin(theta)^2: the sine in float, the rest in double.
float cameraElevation(float theta);

// width / height in float; a window reporting 0 for either (minimised) keeps
// `aspect` as it was. Updates and returns `aspect`.
float aspectRatio(int width, int height, float& aspect);

// Perspective of 66 degrees vertically, near 0.1, far 4.0.
glm::mat4 projectionMatrix(float aspect);

// The eye on the unit sphere at azimuth theta and elevation phi, looking at a
// point just below and in front of the map's centre, its up vector square to
// the orbit.
glm::mat4 viewMatrix(float theta, float phi);
glm::vec3 eyePoint(float theta, float phi);

// Scales the unit square of the map by 1.9 around its centre (0.5, 0.5, 0).
glm::mat4 modelMatrix();

// Bounds of heightScale and colorScale: far from float overflow and underflow,
// so every array stays finite and the opposite key always brings the map back.
constexpr float minScale = 0x1p-32f;
constexpr float maxScale = 0x1p32f;

// A scale key's step: the float scale times a double factor, rounded to float;
// a step whose result would leave minScale...maxScale leaves the scale as it is.
float scaledBy(float scale, double factor);

// The E key's step: theta + dangle in double, rounded to float.
float turned(float theta);

// The keys of the key step, with GLFW's key codes (checked against GLFW's
// header where the window is).
enum Key : int { keyE = 69, keyRight = 262, keyLeft = 263, keyDown = 264, keyUp = 265 };

// One frame's key step on the scales and the azimuth, reading the keys through
// `isDown`. The first arrow key down in the order Up, Down, Left, Right scales
// its factor; the keys after it are not read, so a sticky tap on one of them
// waits for a frame in which it is read. Then E, when down, turns theta.
// Returns whether a scale changed, that is whether the mesh must be rebuilt.
bool applyKeys(const std::function<bool(int key)>& isDown, float& heightScale, float& colorScale,
               float& theta);
