/*
 * GLFW's callbacks add up what happens while events are polled into one ViewerInput, reached
 * through the window's user pointer, and the functions after them take those sums out and set them
 * back to zero. Drags, wheel notches and presses that fall between two steps therefore all count,
 * and each counts once. The callbacks touch neither scales, colours, camera nor mesh: keyStep
 * alone changes these. installInputCallbacks comes first, since the callbacks dereference the user
 * pointer it sets.
 */
#include "viewer/viewer_input.h"

#include <iostream>

#include "drawing/vertex_buffer.h"
#include "mesh/relief_mesh.h"

// keyStep hands the codes that applyKeys asks for straight to glfwGetKey, so a constant that
// differed would poll another key.
static_assert(keyUp == GLFW_KEY_UP && keyDown == GLFW_KEY_DOWN && keyLeft == GLFW_KEY_LEFT &&
                  keyRight == GLFW_KEY_RIGHT && keyE == GLFW_KEY_E,
              "the key step's codes are GLFW's");

namespace {

ViewerInput& inputOf(GLFWwindow* window) {
  return *static_cast<ViewerInput*>(glfwGetWindowUserPointer(window));
}

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  ViewerInput& input = inputOf(window);
  input.dragging = action == GLFW_PRESS;
  // The drag starts where the button went down. With lastX left at 100 by an earlier drag, a press
  // at 400 and a move to 410 would add 310 instead of 10.
  if (input.dragging) glfwGetCursorPos(window, &input.lastX, &input.lastY);
}

void onCursorMove(GLFWwindow* window, double x, double y) {
  ViewerInput& input = inputOf(window);
  input.cursorInside = true;
  input.cursorX = x;
  input.cursorY = y;
  // The place is stored before this return, because cursorPixel needs it when no button is down.
  if (!input.dragging) return;
  input.draggedX += x - input.lastX;
  input.draggedY += y - input.lastY;
  input.lastX = x;
  input.lastY = y;
}

void onCursorEnter(GLFWwindow* window, int entered) {
  // Entering sets nothing: the first move does, and brings a valid place with it.
  if (entered == GLFW_FALSE) inputOf(window).cursorInside = false;
}

void onScroll(GLFWwindow* window, double /*xoffset*/, double yoffset) {
  inputOf(window).wheelNotches += yoffset;
}

// Key events, not the key's state: every press counts, however many come
// between two frames, and a held P, C or L repeats nothing.
void onKey(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
  if (action != GLFW_PRESS) return;
  if (key == GLFW_KEY_P) ++inputOf(window).picturesWanted;
  if (key == GLFW_KEY_C) ++inputOf(window).schemeSteps;
  if (key == GLFW_KEY_L) ++inputOf(window).labelToggles;
}

}  // namespace

void installInputCallbacks(GLFWwindow* window, ViewerInput& input) {
  glfwSetWindowUserPointer(window, &input);
  glfwSetMouseButtonCallback(window, onMouseButton);
  glfwSetCursorPosCallback(window, onCursorMove);
  glfwSetCursorEnterCallback(window, onCursorEnter);
  glfwSetScrollCallback(window, onScroll);
  glfwSetKeyCallback(window, onKey);
}

void keyStep(GLFWwindow* window, ViewerInput& input, MeshScales& scales, MeshColouring& colouring,
             Camera& camera, GLuint vertexArrayID, GLuint vertexBuffer) {
  const auto isDown = [window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; };
  bool rebuild = applyKeys(isDown, scales, camera);
  if (input.schemeSteps > 0) {
    // Three presses since the last step go three schemes on, but print one line and rebuild the
    // mesh once.
    for (; input.schemeSteps > 0; --input.schemeSteps)
      colouring.scheme = nextScheme(colouring.scheme);
    std::cout << "colours: " << schemeName(colouring.scheme) << std::endl;
    rebuild = true;
  }
  if (rebuild) {
    updateRepr(scales.heightScale, scales.colorScale, colouring);
    uploadVertexArrays(vertexArrayID, vertexBuffer);
  }

  // Without mouse input each of the three is left exactly as it is.
  camera.theta = draggedAzimuth(camera.theta, input.draggedX);
  camera.tilt = draggedTilt(camera.tilt, input.draggedY);
  camera.distance = zoomedDistance(camera.distance, input.wheelNotches);
  // Cleared once applied, or the next step would turn and zoom by the same amounts again.
  input.draggedX = input.draggedY = input.wheelNotches = 0.0;

  // Last, so that Home wins over keys, drags and wheel of the same step.
  if (isDown(GLFW_KEY_HOME)) camera = Camera();
}

int picturesAsked(ViewerInput& input) {
  const int asked = input.picturesWanted;
  input.picturesWanted = 0;
  return asked;
}

int labelTogglesAsked(ViewerInput& input) {
  const int asked = input.labelToggles;
  input.labelToggles = 0;
  return asked;
}

std::optional<glm::dvec2> cursorPixel(const ViewerInput& input, int width, int height,
                                      int pixelsWide, int pixelsHigh) {
  if (!input.cursorInside || input.dragging || width <= 0 || height <= 0) return std::nullopt;
  // The half is added before scaling: with two framebuffer pixels to a screen unit, cursorX 10
  // gives 21, the middle of pixels 20 and 21.
  return glm::dvec2((input.cursorX + 0.5) * pixelsWide / width,
                    (input.cursorY + 0.5) * pixelsHigh / height);
}
