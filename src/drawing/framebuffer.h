// Framebuffer objects that own their renderbuffers: an RGBA8 colour
// renderbuffer of some samples a pixel and, when asked, a 24-bit depth one, as
// the viewer's window has. Made complete or not at all, and freed with their
// owner on every path. The P key's picture and relief-export's draw into them.
#pragma once

#include <GL/glew.h>

class Framebuffer {
 public:
  Framebuffer() = default;  // none: complete() is false

  // A framebuffer of width x height pixels of `samples` samples each (0: a
  // plain one), with a depth renderbuffer when asked. Allocating is the one
  // place where a GL error is read: a large one can exhaust the memory, and
  // Mesa refuses a renderbuffer past its own size limit without an error,
  // leaving it empty. One that the GL does not make complete is deleted at
  // once and holds nothing. Leaves no framebuffer or renderbuffer bound.
  Framebuffer(int width, int height, int samples, bool withDepth);

  ~Framebuffer() { release(); }
  Framebuffer(Framebuffer&& other) noexcept;
  Framebuffer& operator=(Framebuffer&& other) noexcept;
  Framebuffer(const Framebuffer&) = delete;
  Framebuffer& operator=(const Framebuffer&) = delete;

  bool complete() const { return framebuffer_ != 0; }
  GLuint name() const { return framebuffer_; }

 private:
  void release();

  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;  // 0: none
};
