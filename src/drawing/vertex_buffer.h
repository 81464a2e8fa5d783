// Vertex buffer: one buffer object holding the position, colour and normal
// arrays of the scene state one after the other (`sss` bytes each), described
// to the vertex shader as attributes 0, 1 and 2, and drawn whole every frame.
#pragma once

#include <GL/glew.h>

// Creates the buffer, uploads the three arrays and records the attribute
// layout in the bound vertex array; leaves no buffer and no vertex array bound.
GLuint createVertexBuffer();

// Copies the three arrays again into the existing buffer, after a mesh rebuild.
void uploadVertexArrays(GLuint vertexArrayID, GLuint vertexBuffer);

// Draws all triangles with the program in use, then unbinds the vertex array
// and sets the current program back to 0.
void drawMesh(GLuint vertexArrayID);

// The two parts of the mesh apart, with the program in use: the cell fans,
// then the four sea triangles, which the arrays hold last. Each unbinds the
// vertex array; the caller sets the program back.
void drawCellFans(GLuint vertexArrayID);
void drawSeaQuad(GLuint vertexArrayID);
