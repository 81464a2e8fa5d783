#include "viewer/viewer_input.h"

#include "drawing/camera.h"
#include "drawing/vertex_buffer.h"
#include "mesh/relief_mesh.h"

static_assert(keyUp == GLFW_KEY_UP && keyDown == GLFW_KEY_DOWN && keyLeft == GLFW_KEY_LEFT &&
                  keyRight == GLFW_KEY_RIGHT && keyE == GLFW_KEY_E,
              "the key step's codes are GLFW's");

namespace {

// Input gathered by the callbacks during glfwPollEvents, taken by the next key step.
bool dragging = false;            // the left button went down over the window and is still down
double lastX = 0.0, lastY = 0.0;  // cursor at the last event of the drag, screen coordinates
double draggedX = 0.0;            // pixels dragged to the right since the last key step
double draggedY = 0.0;            // pixels dragged down since the last key step
double wheelNotches = 0.0;        // wheel notches forward since the last key step
int picturesWanted = 0;           // presses of P since the last pictures

void onMouseButton(GLFWwindow* window, int button, int action, int /*mods*/) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  dragging = action == GLFW_PRESS;
  if (dragging) glfwGetCursorPos(window, &lastX, &lastY);
}

void onCursorMove(GLFWwindow* /*window*/, double x, double y) {
  if (!dragging) return;
  draggedX += x - lastX;
  draggedY += y - lastY;
  lastX = x;
  lastY = y;
}

void onScroll(GLFWwindow* /*window*/, double /*xoffset*/, double yoffset) {
  wheelNotches += yoffset;
}

// Key events, not the key's state: every press counts, however many come
// between two frames, and a held P repeats no picture.
void onKey(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int /*mods*/) {
  if (key == GLFW_KEY_P && action == GLFW_PRESS) ++picturesWanted;
}

}  // namespace

void installInputCallbacks(GLFWwindow* window) {
  glfwSetMouseButtonCallback(window, onMouseButton);
  glfwSetCursorPosCallback(window, onCursorMove);
  glfwSetScrollCallback(window, onScroll);
  glfwSetKeyCallback(window, onKey);
}

void cameraStepBegin(GLFWwindow* window, float theta, float tilt, float& phi, int& width,
                     int& height) {
  phi = tiltedElevation(cameraElevation(theta), tilt);
  glfwGetWindowSize(window, &width, &height);
}

void keyStep(GLFWwindow* window, float& heightScale, float& colorScale, float& theta, float& tilt,
             float& distance, GLuint vertexArrayID, GLuint vertexBuffer) {
  const auto isDown = [window](int key) { return glfwGetKey(window, key) == GLFW_PRESS; };
  if (applyKeys(isDown, heightScale, colorScale, theta)) {
    updateRepr(heightScale, colorScale);
    uploadVertexArrays(vertexArrayID, vertexBuffer);
  }

  // Without mouse input each of the three is left exactly as it is.
  theta = draggedAzimuth(theta, draggedX);
  tilt = draggedTilt(tilt, draggedY);
  distance = zoomedDistance(distance, wheelNotches);
  draggedX = draggedY = wheelNotches = 0.0;

  if (isDown(GLFW_KEY_HOME)) {
    theta = startAzimuth;
    tilt = startTilt;
    distance = startDistance;
  }
}

int picturesAsked() {
  const int asked = picturesWanted;
  picturesWanted = 0;
  return asked;
}
