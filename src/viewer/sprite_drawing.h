// The viewer's overlay: sprites of premultiplied RGBA (the towns' labels, the
// name under the cursor) drawn over the frame at whole pixels of the
// framebuffer, each a textured quad blended over what is there. Its own
// small program, linked from sources held here; the depth test and the sea's
// clip planes are off while it draws and on again after.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "annotation/overlay.h"

class SpriteDrawing {
 public:
  // The program, an empty vertex array (the quad's corners come from the
  // vertex index) and one texture that each sprite is uploaded to in turn.
  // A program that does not link (said on standard error) draws nothing.
  SpriteDrawing();
  ~SpriteDrawing();
  SpriteDrawing(const SpriteDrawing&) = delete;
  SpriteDrawing& operator=(const SpriteDrawing&) = delete;

  // Draws `sprites` in order over a framebuffer of width x height pixels;
  // the viewport is the caller's, the whole framebuffer.
  void draw(const std::vector<Sprite>& sprites, int width, int height) const;

 private:
  GLuint program_ = 0;
  GLint box_ = -1;  // the uniform of the quad's corners in clip space
  GLuint vertexArray_ = 0;
  GLuint texture_ = 0;
};
