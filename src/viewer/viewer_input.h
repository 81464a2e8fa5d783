// The viewer's input: GLFW's callbacks gather the mouse's drags and wheel, the
// cursor's place and the presses of P, C and L between two frames into one
// value that the window carries; the key step after the events applies the arrow keys (scales, mesh
// rebuild), C (the next colour scheme, mesh rebuild), E, the drags and the
// wheel, and Home (start view) to the scales, the colours and the camera.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <glm/glm.hpp>
#include <optional>

#include "drawing/camera.h"
#include "mesh/cell_mesh.h"
#include "mesh/colour_scheme.h"

// Input gathered by the callbacks during glfwPollEvents, taken by the next key step.
struct ViewerInput {
  bool dragging = false;            // the left button went down over the window and is still down
  double lastX = 0.0, lastY = 0.0;  // cursor at the last event of the drag, screen coordinates
  double draggedX = 0.0;            // pixels dragged to the right since the last key step
  double draggedY = 0.0;            // pixels dragged down since the last key step
  double wheelNotches = 0.0;        // wheel notches forward since the last key step
  int picturesWanted = 0;           // presses of P since the last pictures
  int schemeSteps = 0;              // presses of C since the last key step
  int labelToggles = 0;             // presses of L since the last key step
  bool cursorInside = false;        // the cursor has moved over the window and not left it
  double cursorX = 0.0, cursorY = 0.0;  // the cursor's last place, screen coordinates
};

// Makes `input` the window's (its user pointer, so it must outlive the
// window's events) and installs the callbacks that fill it.
void installInputCallbacks(GLFWwindow* window, ViewerInput& input);

// applyKeys on GLFW's key states (sticky keys on), and each press of C moves
// the colouring to the next scheme (said on standard output); when a scale or
// the scheme changed, the mesh is rebuilt and re-uploaded. Then the drags and the wheel gathered
// since the last key step turn, tilt and move the eye, and Home, when down,
// puts the camera back to the start view.
void keyStep(GLFWwindow* window, ViewerInput& input, MeshScales& scales, MeshColouring& colouring,
             Camera& camera, GLuint vertexArrayID, GLuint vertexBuffer);

// The presses of P since the last call (one picture each).
int picturesAsked(ViewerInput& input);

// The presses of L since the last call (each turns the names on or off).
int labelTogglesAsked(ViewerInput& input);

// The cursor's place in the framebuffer's pixels (pixelsWide x pixelsHigh
// for a window of width x height screen coordinates), at the middle of the
// pixel it points at; none when it is not over the window or is dragging.
std::optional<glm::dvec2> cursorPixel(const ViewerInput& input, int width, int height,
                                      int pixelsWide, int pixelsHigh);
