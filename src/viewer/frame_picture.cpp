#include "viewer/frame_picture.h"

#include <GL/glew.h>

#include <cstdint>
#include <ctime>
#include <iostream>
#include <vector>

#include "io/png_file.h"

void saveFramePictures(int width, int height, int count) {
  // The window's framebuffer holds several samples per pixel. Reading it
  // directly gives other edge colours than the buffer swap's resolve on some
  // drivers, so the samples are first resolved into a one-sample copy, as
  // the swap does, and the copy is read.
  GLuint colour = 0, resolved = 0;
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glGenFramebuffers(1, &resolved);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
  glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

  // Rows of exactly 3 x width bytes, bottom row first, as glReadPixels gives them.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glDeleteFramebuffers(1, &resolved);
  glDeleteRenderbuffers(1, &colour);

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stem[32];
  std::strftime(stem, sizeof stem, "relief-%Y%m%d-%H%M%S", &local);
  for (int picture = 0; picture < count; ++picture) {
    const std::string name = unusedPngName(stem);
    if (writePngFile(name, width, height, pixels)) {
      std::cout << "picture saved: " << name << std::endl;
    }
  }
}
