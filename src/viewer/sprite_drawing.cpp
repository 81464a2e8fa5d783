#include "viewer/sprite_drawing.h"

#include "drawing/frame_drawing.h"
#include "drawing/shader_loader.h"

namespace {

// The quad of the sprite's box: corners 0 to 3 of a strip, left to right
// and top to bottom, the texture's first row at the top.
constexpr const char* vertexSource = R"(#version 330 core
uniform vec4 box;  // left, top, right, bottom in clip space
out vec2 place;    // in the sprite, 0 to 1 across and down
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  place = corner;
  gl_Position = vec4(mix(box.x, box.z, corner.x), mix(box.y, box.w, corner.y), 0.0, 1.0);
}
)";

constexpr const char* fragmentSource = R"(#version 330 core
uniform sampler2D sprite;  // premultiplied RGBA
in vec2 place;
out vec4 colour;
void main() { colour = texture(sprite, place); }
)";

}  // namespace

SpriteDrawing::SpriteDrawing() : program_(linkedProgram(vertexSource, fragmentSource)) {
  if (program_ == 0) return;
  box_ = glGetUniformLocation(program_, "box");
  glGenVertexArrays(1, &vertexArray_);
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Texel for pixel: the quads lie on whole pixels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
}

SpriteDrawing::~SpriteDrawing() {
  glDeleteTextures(1, &texture_);
  glDeleteVertexArrays(1, &vertexArray_);
  glDeleteProgram(program_);
}

void SpriteDrawing::draw(const std::vector<Sprite>& sprites, int width, int height) const {
  if (program_ == 0 || sprites.empty() || width <= 0 || height <= 0) return;
  // The overlay's shader writes no clip distances, and it lies over the map.
  glDisable(GL_DEPTH_TEST);
  for (GLenum plane = 0; plane < seaClipPlanes; ++plane) glDisable(GL_CLIP_DISTANCE0 + plane);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // premultiplied "over"
  glUseProgram(program_);
  glBindVertexArray(vertexArray_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (const Sprite& s : sprites) {
    const PixelBox& b = s.box;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, b.width, b.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 s.rgba.data());
    glUniform4f(box_, 2.0f * b.left / width - 1.0f, 1.0f - 2.0f * b.top / height,
                2.0f * b.right() / width - 1.0f, 1.0f - 2.0f * b.bottom() / height);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  setFixedDrawingState();
}
