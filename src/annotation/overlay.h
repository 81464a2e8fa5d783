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

// A box of whole pixels in a picture, x to the right and y down from its top
// left pixel.
struct PixelBox {
  int left = 0, top = 0;
  int width = 0, height = 0;

  int right() const { return left + width; }
  int bottom() const { return top + height; }
  // Whether it lies wholly in a picture of width x height.
  bool within(int pictureWidth, int pictureHeight) const {
    return left >= 0 && top >= 0 && right() <= pictureWidth && bottom() <= pictureHeight;
  }
  // Whether the two share a pixel.
  bool overlaps(const PixelBox& other) const {
    return left < other.right() && other.left < right() && top < other.bottom() &&
           other.top < bottom();
  }
};

struct Sprite {
  PixelBox box;
  std::vector<uint8_t> rgba;  // box.width x box.height, premultiplied, top row first
};

// `text` with its glyphs in `ink` over its halo in `halo` (the halo at
// `haloOpacity`, 0 to 1), its top left pixel at (0, 0).
Sprite textSprite(const SetText& text, Rgb ink, Rgb halo, double haloOpacity);

// Composites every sprite over the rows `top` to `top + rows - 1` of a
// picture `width` pixels wide, given as `rgb` (rows * width * 3 bytes, the
// row `top` first), in order, each over the ones before; parts outside the
// picture are left out.
void composite(const std::vector<Sprite>& sprites, int width, int top, int rows, uint8_t* rgb);
