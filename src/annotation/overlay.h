// What is drawn over the map's picture: sprites of premultiplied RGBA at
// whole pixels of the picture (set text with its halo, the legend's parts),
// composited onto the picture's rows of RGB as they come, band by band, so
// that a poster of any size needs no picture-sized layer.
#pragma once

#include <cstdint>
#include <vector>

#include "annotation/text.h"

struct Rgb {
  uint8_t red, green, blue;
};

struct Sprite {
  int left = 0, top = 0;      // its top left pixel in the picture
  int width = 0, height = 0;  // pixels
  std::vector<uint8_t> rgba;  // premultiplied, top row first
};

// `text` with its glyphs in `ink` over its halo in `halo` (the halo at
// `haloOpacity`, 0 to 1), its top left at (left, top).
Sprite textSprite(const SetText& text, Rgb ink, Rgb halo, double haloOpacity, int left, int top);

// Whether two sprites' boxes share a pixel.
bool overlap(const Sprite& a, const Sprite& b);

// Composites every sprite over the rows `top` to `top + rows - 1` of a
// picture `width` pixels wide, given as `rgb` (rows * width * 3 bytes, the
// row `top` first); parts outside the picture are left out.
void composite(const std::vector<Sprite>& sprites, int width, int top, int rows, uint8_t* rgb);
