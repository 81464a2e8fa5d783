#include "annotation/overlay.h"

#include <algorithm>

Sprite textSprite(const SetText& text, Rgb ink, Rgb halo, double haloOpacity) {
  Sprite sprite;
  sprite.box = {0, 0, text.width, text.height};
  sprite.rgba.assign(static_cast<std::size_t>(text.width) * text.height * 4, 0);
  const float inkColour[3] = {float(ink.red), float(ink.green), float(ink.blue)};
  const float haloColour[3] = {float(halo.red), float(halo.green), float(halo.blue)};
  const float opacity = static_cast<float>(haloOpacity) / 255.0f;
  uint8_t* out = sprite.rgba.data();
  for (std::size_t p = 0; p < text.fill.size(); ++p, out += 4) {
    if (text.halo[p] == 0) continue;  // the halo holds the glyphs: nothing here
    // The glyphs over the halo, both premultiplied, in shares of 1; every
    // value is at least 0, so adding a half and truncating rounds it.
    const float a = text.fill[p] * (1.0f / 255.0f);
    const float h = text.halo[p] * opacity * (1.0f - a);
    out[3] = static_cast<uint8_t>(255.0f * (a + h) + 0.5f);
    // A colour is at most its alpha (composite relies on it), whatever the
    // float roundings of the two sums.
    for (int c = 0; c < 3; ++c) {
      out[c] = std::min(out[3], static_cast<uint8_t>(inkColour[c] * a + haloColour[c] * h + 0.5f));
    }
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
