#include "viewer/frame_picture.h"

#include <GL/glew.h>

#include <cstdint>
#include <ctime>
#include <iostream>
#include <vector>

#include "drawing/framebuffer.h"
#include "io/png_file.h"

namespace {

// The frame just drawn as rows of exactly 3 x width bytes, bottom row first,
// as glReadPixels gives them. The window's framebuffer holds several samples
// per pixel. Reading it directly gives other edge colours than the buffer
// swap's resolve on some drivers, so the samples are first resolved into a
// one-sample copy, as the swap does, and the copy is read. A window's size
// always fits a renderbuffer: the copy is not tested.
std::vector<std::uint8_t> readFrame(int width, int height) {
  const Framebuffer resolved(width, height, 0, false);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.name());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.name());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return pixels;
}

}  // namespace

void saveFramePictures(int width, int height, int count) {
  const std::vector<std::uint8_t> pixels = readFrame(width, height);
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
