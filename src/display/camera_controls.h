// Camera step and key step of the frame loop: the matrices uploaded to the
// shader program every frame, and the arrow keys (height and colour scales,
// with a mesh rebuild and re-upload) and E (turn) read after the events.
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

// First half, before the clear: phi from theta, and the window's size.
void cameraStepBegin(GLFWwindow* window, float theta, float& phi, int& width, int& height);

// Second half, with the program in use: projection, view and model matrices
// uploaded to the three uniform locations. `aspect` keeps the last valid ratio.
void cameraStepEnd(float theta, float phi, int width, int height, float& aspect);

// applyKeys on GLFW's key states (sticky keys on); when a scale changed, the
// mesh is rebuilt and re-uploaded.
void keyStep(GLFWwindow* window, float& heightScale, float& colorScale, float& theta,
             GLuint vertexArrayID, GLuint vertexBuffer);
