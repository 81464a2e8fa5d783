// relief-export png: one frame of the map as the viewer draws it, rendered at
// the asked size into a multisampled framebuffer object, resolved to one
// sample per pixel as the window's buffer swap does, read back and written as
// a PNG file. The stages are apart so that the benchmark can time each.
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "export_options.h"

// The camera of the picture: the viewer's start view after `turn` frames of
// E, then the tilt's drag and the zoom's notches, in the viewer's arithmetic.
struct PngCamera {
  float theta;     // azimuth, radians
  float phi;       // elevation with the tilt, radians
  float distance;  // of the eye from the origin
  float aspect;    // width / height
};
PngCamera cameraFor(const PngOptions& png);

// A size or sample count past what the current GL can draw throws UsageError
// naming the limit.
void checkLimits(const PngOptions& png);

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

// Draws the frame at png.width x png.height with png.samples samples and
// returns its pixels, 8-bit RGB rows bottom-up. A framebuffer that cannot be
// made (out of memory) throws std::runtime_error.
std::vector<std::uint8_t> renderPicture(const PngOptions& png, const SceneObjects& scene,
                                        const PngCamera& camera);

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written, 1 when it cannot be written or the
// program does not link (each said in one line where it happens); throws
// UsageError or std::runtime_error for the rest.
int exportPng(const CommonOptions& common, const PngOptions& png);
