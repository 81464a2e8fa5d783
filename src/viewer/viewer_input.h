// Camera step and key step of the frame loop: the elevation and the window's
// size before each frame (the matrices are drawFrame's); after the events, the
// arrow keys (scales, mesh rebuild), E, the mouse's drags and wheel, Home
// (start view) and P (a picture of the frame).
#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

// GLFW's callbacks that gather the mouse's drags and wheel and the presses of
// P between two key steps.
void installInputCallbacks(GLFWwindow* window);

// Before the frame is drawn: phi from theta and the tilt, and the window's size.
void cameraStepBegin(GLFWwindow* window, float theta, float tilt, float& phi, int& width,
                     int& height);

// applyKeys on GLFW's key states (sticky keys on); when a scale changed, the
// mesh is rebuilt and re-uploaded. Then the drags and the wheel gathered
// since the last key step turn, tilt and move the eye, and Home, when down,
// puts theta, tilt and distance back to the start view.
void keyStep(GLFWwindow* window, float& heightScale, float& colorScale, float& theta, float& tilt,
             float& distance, GLuint vertexArrayID, GLuint vertexBuffer);

// The presses of P since the last call (one picture each).
int picturesAsked();
