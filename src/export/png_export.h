// relief-export png: one frame of the map as the viewer draws it, rendered at
// the asked size into a multisampled framebuffer object, resolved to one
// sample per pixel as the window's buffer swap does, read back and written as
// a PNG file. The stages are apart so that the benchmark can time each.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/camera.h"
#include "drawing/framebuffer.h"
#include "export/export_options.h"

// The camera of the picture: the viewer's start view after `turn` frames of
// E, then the tilt's drag and the zoom's notches, in the viewer's arithmetic.
Camera cameraFor(const PngOptions& png);

// The camera of a subcommand that draws, once the scene is prepared at
// `scales`: `camera` itself, or with `fit` the camera fitted to the land that
// the cell mesh shows at those scales, in a picture of `aspect` (said on
// standard error, and when there is no land above the sea, that the camera
// stays as it is).
Camera framedCamera(const Camera& camera, bool fit, float aspect, MeshScales scales);

// The picture's width / height, as the viewer's window gives its own.
float pictureAspect(const PngOptions& png);

// A size or sample count past what the current GL can draw throws UsageError
// naming the limit.
void checkLimits(const PngOptions& png);

// The framebuffers a picture is drawn in: multisampled with a depth buffer, as
// the viewer's window, and the one-sample copy its samples resolve into.
struct PictureFramebuffers {
  Framebuffer multisampled;
  Framebuffer resolved;
};

// Both framebuffers at png.width x png.height with png.samples samples. When
// the GL cannot allocate them (within its side limit, past its memory for one
// renderbuffer) throws UsageError saying so and what fits instead: a smaller
// size of the same shape at these samples, and fewer samples at this size,
// each found by allocating it.
PictureFramebuffers makePictureFramebuffers(const PngOptions& png);

// The folder whose shader files are read: --shaders if given, else the
// working folder if it holds both files, else builtShaders.
std::string shaderFolderFor(const PngOptions& png);

// The GL objects of the scene: the vertex array, the buffer holding the
// scene state's three arrays, and the linked shader program.
struct SceneObjects {
  GLuint vertexArrayID = 0;
  GLuint vertexBuffer = 0;
  GLuint programID = 0;
};

// Sets the fixed GL state, uploads the mesh and builds the program from the
// shader files in `shaderFolder` with the viewer's loader, whose lines go to
// standard output. A folder without both files throws std::runtime_error; a
// program that does not link, said by the loader on standard error, leaves
// programID 0.
SceneObjects uploadScene(const std::string& shaderFolder);

// The frame read back: 8-bit RGB rows bottom-up, and the samples a pixel
// the GL drew with (it may round png.samples up to a count it has).
struct Picture {
  std::vector<std::uint8_t> pixels;
  int samples = 0;
};

// Draws the frame at png.width x png.height with png.samples samples into
// `framebuffers` (made for png) and reads it back.
Picture renderPicture(const PngOptions& png, const SceneObjects& scene, const Camera& camera,
                      const PictureFramebuffers& framebuffers);

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written, 1 when it cannot be written or the
// program does not link (each said in one line where it happens); throws
// UsageError or std::runtime_error for the rest, an output that is one of the
// run's input files among them (before anything is read).
int exportPng(const CommonOptions& common, const PngOptions& png);
