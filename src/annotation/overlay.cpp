#include "annotation/overlay.h"

#include <algorithm>
#include <cmath>

Sprite textSprite(const SetText& text, Rgb ink, Rgb halo, double haloOpacity) {
  Sprite sprite;
  sprite.box = {0, 0, text.width, text.height};
  sprite.rgba.resize(static_cast<std::size_t>(text.width) * text.height * 4);
  const double inkColour[3] = {ink.red / 255.0, ink.green / 255.0, ink.blue / 255.0};
  const double haloColour[3] = {halo.red / 255.0, halo.green / 255.0, halo.blue / 255.0};
  for (std::size_t p = 0; p < text.fill.size(); ++p) {
    // The glyphs over the halo, both premultiplied.
    const double a = text.fill[p] / 255.0;
    const double h = text.halo[p] / 255.0 * haloOpacity * (1.0 - a);
    uint8_t* out = &sprite.rgba[4 * p];
    for (int c = 0; c < 3; ++c) {
      out[c] = static_cast<uint8_t>(std::lround(255.0 * (inkColour[c] * a + haloColour[c] * h)));
    }
    out[3] = static_cast<uint8_t>(std::lround(255.0 * (a + h)));
  }
  return sprite;
}

void composite(const std::vector<Sprite>& sprites, int width, int top, int rows, uint8_t* rgb) {
  for (const Sprite& s : sprites) {
    const PixelBox& b = s.box;
    const int firstRow = std::max(b.top, top), endRow = std::min(b.bottom(), top + rows);
    const int firstColumn = std::max(b.left, 0), endColumn = std::min(b.right(), width);
    for (int y = firstRow; y < endRow; ++y) {
      const uint8_t* from =
          &s.rgba[(static_cast<std::size_t>(y - b.top) * b.width + (firstColumn - b.left)) * 4];
      uint8_t* to = rgb + (static_cast<std::size_t>(y - top) * width + firstColumn) * 3;
      for (int x = firstColumn; x < endColumn; ++x, from += 4, to += 3) {
        // Premultiplied "over": the sprite plus what it lets through. A colour
        // is at most its alpha, so the sum stays within 255.
        const int through = 255 - from[3];
        for (int c = 0; c < 3; ++c)
          to[c] = static_cast<uint8_t>(from[c] + (to[c] * through + 127) / 255);
      }
    }
  }
}
