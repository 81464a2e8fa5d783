// The map's frame as the viewer's window and the exporter's offscreen
// framebuffer both draw it: the fixed GL state and the uniform locations, set
// once, and per frame the clear, the program, the camera matrices and the draw.
// Plain GL through GLEW, no window: whoever calls it owns the context.
#pragma once

#include <GL/glew.h>

#include "drawing/camera.h"

// The clip distances the vertex shader writes: the four sides of the sea
// quad's rim and the sea plane, so that nothing beyond the rim or below the
// sea is drawn.
constexpr GLenum seaClipPlanes = 5;

// Depth test with GL_LESS and the depth range 0 to 10 (which GL clamps to 0
// to 1), and the sea's clip planes on; no clear colour, so frames are
// cleared to black.
void setFixedDrawingState();

// uniform_proj, uniform_view and uniform_model from the linked program.
void lookUpUniforms(GLuint programID);

// Clears colour and depth, puts the program in use, uploads the projection,
// view and model matrices of `camera` (projection with `aspect`) and of the
// map's `shape` (in a true shape the sea quad square around the map), and draws
// the whole mesh; ends with no program in use. The viewport is the caller's.
// `window` follows the projection and picks the part of the picture drawn in
// the viewport (relief-export's tiles); the identity draws all of it, with the
// projection's own bits.
void drawFrame(GLuint programID, GLuint vertexArrayID, const Camera& camera,
               const ModelProportions& shape, float aspect,
               const glm::mat4& window = glm::mat4(1.0f));
