// Guards the compositing of sprites over a picture's rows: the premultiplied
// "over" of each pixel, sprites that reach past the picture's edges cut
// there, and a picture composited band by band the same as in one piece.
#include "annotation/overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A sprite of one premultiplied colour.
Sprite flat(PixelBox box, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  Sprite s{box, {}};
  for (int p = 0; p < box.width * box.height; ++p)
    s.rgba.insert(s.rgba.end(), {red, green, blue, alpha});
  return s;
}

TEST(Composite, PremultipliedOver) {
  struct Case {
    const char* what;
    uint8_t rgba[4];
    uint8_t expected[3];  // over (200, 100, 0)
  };
  const Case cases[] = {
      {"opaque replaces", {10, 20, 30, 255}, {10, 20, 30}},
      {"transparent leaves", {0, 0, 0, 0}, {200, 100, 0}},
      {"half white over", {128, 128, 128, 128}, {228, 178, 128}},
      {"a quarter black", {0, 0, 0, 64}, {150, 75, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> picture = {200, 100, 0};
    composite({flat({0, 0, 1, 1}, c.rgba[0], c.rgba[1], c.rgba[2], c.rgba[3])}, 1, 0, 1,
              picture.data());
    EXPECT_EQ(picture, std::vector<uint8_t>(c.expected, c.expected + 3));
  }
}

TEST(Composite, BandByBandIsThePictureInOnePiece) {
  const int width = 13, height = 11;
  // Sprites that cross band edges and reach past every edge of the picture,
  // one over another.
  std::vector<Sprite> sprites = {
      flat({-3, -2, 6, 5}, 90, 0, 0, 120),  flat({9, 7, 8, 9}, 0, 80, 0, 200),
      flat({4, 3, 5, 6}, 30, 30, 30, 255),  flat({2, 5, 4, 3}, 0, 0, 100, 100),
      flat({-5, 4, 30, 2}, 60, 60, 60, 60), flat({20, 0, 3, 3}, 255, 255, 255, 255),
  };
  std::vector<uint8_t> whole(width * height * 3);
  for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> banded = whole;
  composite(sprites, width, 0, height, whole.data());
  for (int top = 0; top < height; top += 3) {
    const int rows = std::min(3, height - top);
    composite(sprites, width, top, rows, banded.data() + top * width * 3);
  }
  EXPECT_EQ(banded, whole);
  // The sprite wholly beyond the right edge changed nothing; the opaque one
  // holds its colour.
  EXPECT_EQ(whole[(3 * width + 7) * 3], 30);
}

TEST(TextSprite, ColoursNeverExceedTheirAlpha) {
  SetText text;
  text.width = 4;
  text.height = 1;
  text.fill = {0, 128, 255, 0};
  text.halo = {255, 255, 255, 0};
  const Sprite s = textSprite(text, {26, 26, 26}, {255, 255, 255}, 0.85);
  ASSERT_EQ(s.rgba.size(), 16u);
  EXPECT_EQ(s.box.width, 4);
  for (int p = 0; p < 4; ++p) {
    for (int c = 0; c < 3; ++c) EXPECT_LE(s.rgba[4 * p + c], s.rgba[4 * p + 3]);
  }
  // The halo alone: white at 0.85; the glyph: the ink, opaque.
  EXPECT_EQ(s.rgba[3], 217);
  EXPECT_EQ(s.rgba[0], 217);
  EXPECT_EQ(s.rgba[8], 26);
  EXPECT_EQ(s.rgba[11], 255);
  EXPECT_EQ(s.rgba[15], 0);
}

}  // namespace
