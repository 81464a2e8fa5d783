// Main 54: an interactive relief map of Voronoi cells. Each town of villes.csv
// and each border vertex of fra.geo.json becomes a site; every site's cell is a
// fan of triangles lifted to the town's altitude, border cells sink below a
// flat blue sea, and a camera orbits the map: by itself as E is held, or
// dragged and zoomed with the mouse; L names the largest towns and the one
// under the cursor; P saves the frame as a PNG.
//
// Its arguments: the folder of the two data files, without which they and the
// shaders are opened by name in the working folder, --true-shape for the map
// in its true proportions instead of the square, and --size for a window of
// another size than the one that fits the screen.
//
// main is the whole control flow: the command line, start-up (window, GL
// state, data, mesh, buffer, shaders), then the frame loop until Escape or a
// close request.
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "drawing/camera.h"
#include "drawing/frame_drawing.h"
#include "drawing/shader_loader.h"
#include "drawing/vertex_buffer.h"
#include "io/standard_descriptors.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "viewer/frame_picture.h"
#include "viewer/sprite_drawing.h"
#include "viewer/town_names.h"
#include "viewer/viewer_input.h"
#include "viewer/viewer_options.h"

namespace {

// Where no size is asked: 2560 x 1600 where the primary monitor's work area
// (the screen less its panels) holds it with the window's frame, else the
// largest window of its shape that fits there, put in the area's corner.
void fitToWorkArea(GLFWwindow* window) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return;
  int x = 0, y = 0, width = 0, height = 0;
  glfwGetMonitorWorkarea(monitor, &x, &y, &width, &height);
  if (width <= 0 || height <= 0) return;
  int left = 0, top = 0, right = 0, bottom = 0;
  glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
  const WindowSize size = fittedWindowSize(width, height, left + right, top + bottom);
  if (size.width == startWidth && size.height == startHeight) return;
  glfwSetWindowSize(window, size.width, size.height);
  glfwSetWindowPos(window, x + left, y + top);
}

}  // namespace

int main(int argc, char** argv) try {
  reopenClosedStandardDescriptors();

  // The data folder, if one is given, and the map's shape; a bad command
  // line opens no window.
  ViewerOptions options;
  if (int status = 0; !readCommandLine(argc, argv, options, status)) return status;
  const std::string& dataFolder = options.dataFolder;

  // GLFW and a window with an OpenGL 3.3 core-profile context.
  if (!glfwInit()) {
    std::fprintf(stderr, "Failed to initialize GLFW\n");
    return -1;
  }
  glfwWindowHint(GLFW_SAMPLES, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GL_TRUE);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_DEPTH_BITS, 24);
  // Hidden until its size is known: --size, or 2560 x 1600 fitted to the screen.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  const bool sizeAsked = options.width > 0;
  GLFWwindow* window =
      glfwCreateWindow(sizeAsked ? options.width : startWidth,
                       sizeAsked ? options.height : startHeight, "Main 54", nullptr, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr,
                 "Failed to open GLFW window. This viewer needs an OpenGL 3.3 core-profile "
                 "context, which the graphics driver does not offer.\n");
    const char* reason = nullptr;
    if (glfwGetError(&reason) != GLFW_NO_ERROR && reason != nullptr) {
      std::fprintf(stderr, "GLFW: %s\n", reason);
    }
    glfwTerminate();
    return -1;
  }
  if (!sizeAsked) fitToWorkArea(window);
  glfwShowWindow(window);
  glfwMakeContextCurrent(window);

  // The GL entry points.
  glewExperimental = true;
  if (glewInit() != GLEW_OK) {
    std::fprintf(stderr, "Failed to initialize GLEW\n");
    return -1;
  }
  std::cout << "OpenGL and window initialized " << std::endl;

  // Fixed GL state: depth test, no clear colour; the viewport is set every frame.
  setFixedDrawingState();

  // The vertex array stays bound until the buffer set-up has recorded its layout.
  GLuint vertexArrayID = 0;
  glGenVertexArrays(1, &vertexArrayID);
  glBindVertexArray(vertexArrayID);

  // The frame loop's state: the scales, the camera, the input between frames.
  MeshScales scales;                   // heights and site greys, changed by the arrow keys
  MeshColouring colouring;             // the colour scheme, changed by C
  Camera camera;                       // turn, tilt and distance, changed by E, drags, the wheel
  ViewerInput input;                   // gathered by the callbacks during glfwPollEvents
  int width = 0, height = 0;           // window size in screen coordinates, read every frame
  int pixelsWide = 0, pixelsHigh = 0;  // framebuffer size in pixels, read every frame
  float aspect = startAspect;          // last valid width / height

  // The data: towns, border, tessellation, vertex arrays, from the working
  // folder or the one given. Bad input stops here.
  try {
    if (dataFolder.empty()) {
      readData();
    } else {
      readDataFrom(dataFolder);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    glfwDestroyWindow(window);
    glfwTerminate();
    return -1;
  }

  // The map's shape: the square, or with --true-shape the pictures' true one.
  const ModelProportions shape = modelProportions(siteBox(), !options.trueShape);

  // The first mesh, its buffer, the keyboard and the shader program.
  updateRepr(scales.heightScale, scales.colorScale);
  const GLuint vertexBuffer = createVertexBuffer();
  glfwSetInputMode(window, GLFW_STICKY_KEYS, GL_TRUE);
  installInputCallbacks(window, input);
  // The shaders by name in the working folder; with a data folder, from the
  // shaders of the source tree unless the working folder holds both.
  std::string vertexPath = vertexShaderFileName, fragmentPath = fragmentShaderFileName;
  if (!dataFolder.empty() && !holdsShaders(".")) {
    vertexPath = std::string(builtShaders) + "/" + vertexPath;
    fragmentPath = std::string(builtShaders) + "/" + fragmentPath;
  }
  const GLuint programID = LoadShaders(vertexPath.c_str(), fragmentPath.c_str());
  lookUpUniforms(programID);

  // The names of towns over the map, off until L, and what draws them.
  TownNames names;
  const SpriteDrawing overlay;
  bool scalesChanging = false;  // a scale key acted in the last key step

  do {
    // The window's size for the aspect (the elevation follows the camera in
    // the draw); the viewport covers the framebuffer as it is now, after any
    // resize: a minimised window's 0 x 0 draws nothing.
    glfwGetWindowSize(window, &width, &height);
    glfwGetFramebufferSize(window, &pixelsWide, &pixelsHigh);
    glViewport(0, 0, pixelsWide, pixelsHigh);
    drawFrame(programID, vertexArrayID, camera, shape, aspectRatio(width, height, aspect));
    const NamesFrame namesFrame{camera,     shape,  aspect,        pixelsWide,
                                pixelsHigh, scales, scalesChanging};
    overlay.draw(
        names.sprites(namesFrame, cursorPixel(input, width, height, pixelsWide, pixelsHigh)),
        pixelsWide, pixelsHigh);
    if (const int pictures = picturesAsked(input)) {
      saveFramePictures(pixelsWide, pixelsHigh, pictures);
    }
    glfwSwapBuffers(window);
    glfwPollEvents();
    const MeshScales before = scales;
    keyStep(window, input, scales, colouring, camera, vertexArrayID, vertexBuffer);
    scalesChanging = scales.heightScale != before.heightScale;
    for (int toggles = labelTogglesAsked(input); toggles > 0; --toggles) names.toggle();
  } while (glfwGetKey(window, GLFW_KEY_ESCAPE) != GLFW_PRESS && glfwWindowShouldClose(window) == 0);

  return 0;
} catch (const std::exception& e) {
  // Nothing but memory exhaustion in a mesh rebuild reaches here.
  std::fprintf(stderr, "%s\n", e.what());
  return -1;
}
