// Guards the tiles of relief-export's pictures, drawn by the GL of the
// offscreen context on the shipped data: a picture drawn in small tiles,
// forced here, is the picture drawn in one piece but for edge pixels where
// one of the multisample pattern's samples falls on the other side of an
// edge, and no seam shows along the tiles' borders; the tile sizes keep
// within the GL's side and the memory budget, and the viewer's window is
// one tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/shader_loader.h"
#include "export/egl_context.h"
#include "export/png_export.h"
#include "export/scene_preparation.h"
#include "support/scene_test_support.h"

namespace {

TEST(TileSize, WithinTheGlsSideAndTheBudget) {
  struct Case {
    int width, height, glSide;
    long pixels;
    TileSize expected;
  };
  const Case cases[] = {
      {2560, 1600, 16384, tilePixels, {2560, 1600}},  // the window: one tile
      {4096, 4096, 16384, tilePixels, {4096, 2048}},  // two bands
      {16384, 16384, 16384, tilePixels, {16384, 512}},
      {32768, 32768, 16384, tilePixels, {16384, 512}},  // two tiles a band
      {32768, 100, 16384, tilePixels, {16384, 100}},
      {100, 32768, 16384, tilePixels, {100, 16384}},  // no taller than the side
      {320, 200, 16384, 64 * 48, {320, 9}},           // a forced small budget
      {320, 200, 64, 64 * 48, {64, 48}},              // a forced small side
      {1, 1, 16384, tilePixels, {1, 1}},
      {20000, 10, 16384, 1, {16384, 1}},  // at least a row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const TileSize tile = tileSizeFor(c.width, c.height, c.glSide, c.pixels);
    EXPECT_EQ(tile.width, c.expected.width);
    EXPECT_EQ(tile.height, c.expected.height);
  }
}

// The shipped data's picture at png's size, drawn with tiles of `tile`.
std::vector<std::uint8_t> picture(const PngOptions& png, const SceneObjects& scene, TileSize tile) {
  const PictureRenderer renderer(png, tile);
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * png.height);
  for (int top = 0; top < png.height; top += renderer.bandRows()) {
    renderer.drawBand(scene, cameraFor(png.view), top,
                      std::min(renderer.bandRows(), png.height - top),
                      pixels.data() + top * rowBytes);
  }
  return pixels;
}

TEST(PictureTiles, SmallTilesJoinIntoTheOnePiecePicture) {
  makeOffscreenContext();
  CommonOptions common;
  common.dataFolder = RELIEF_DATA;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  prepareScene(common);
  const SceneObjects scene = uploadScene(builtShaders);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_NE(scene.programID, 0u);

  PngOptions png;
  png.width = 480;
  png.height = 300;
  png.view.turn = 300;  // a view from the south-west, the map across the seams
  const std::vector<std::uint8_t> whole = picture(png, scene, {480, 300});
  // Tiles that divide the picture and tiles that leave narrow ones at the
  // right and the bottom.
  for (const TileSize tile : {TileSize{120, 100}, TileSize{64, 48}, TileSize{480, 7}}) {
    SCOPED_TRACE(std::to_string(tile.width) + "x" + std::to_string(tile.height));
    const std::vector<std::uint8_t> tiled = picture(png, scene, tile);
    ASSERT_EQ(tiled.size(), whole.size());
    long differing = 0, onSeams = 0, seamPixels = 0, beyondOneSample = 0;
    for (int y = 0; y < png.height; ++y) {
      for (int x = 0; x < png.width; ++x) {
        const bool seam = x % tile.width == 0 || (x + 1) % tile.width == 0 ||
                          y % tile.height == 0 || (y + 1) % tile.height == 0;
        seamPixels += seam;
        const std::size_t at = (static_cast<std::size_t>(y) * png.width + x) * 3;
        int change = 0, contrast = 0;
        for (int channel = 0; channel < 3; ++channel) {
          change = std::max(change, std::abs(tiled[at + channel] - whole[at + channel]));
          // The pixel's neighbours in the whole picture: an edge runs there.
          int low = 255, high = 0;
          for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
              const int nx = std::clamp(x + dx, 0, png.width - 1);
              const int ny = std::clamp(y + dy, 0, png.height - 1);
              const int value =
                  whole[(static_cast<std::size_t>(ny) * png.width + nx) * 3 + channel];
              low = std::min(low, value);
              high = std::max(high, value);
            }
          }
          contrast = std::max(contrast, high - low);
        }
        if (change == 0) continue;
        ++differing;
        onSeams += seam;
        // One sample of four across an edge moves a pixel by a quarter of
        // the edge's step, and the step is at most the neighbours' contrast.
        // A sliver of a face thinner than the samples' spacing, which one
        // picture catches with a sample and the other not, can do more.
        beyondOneSample += change > contrast / 4 + 1;
      }
    }
    const double pixels = static_cast<double>(png.width) * png.height;
    EXPECT_LT(differing / pixels, 0.005) << differing << " pixels differ";
    // Measured: 1 to 9 such pixels of 144,000 (and 72 to 148 that differ).
    EXPECT_LE(beyondOneSample, 16) << "pixels that differ by more than a sample's share";
    // No seam: differences no more frequent along the borders than elsewhere.
    EXPECT_LE(onSeams / static_cast<double>(seamPixels), 3 * differing / pixels + 0.002)
        << onSeams << " of " << seamPixels << " seam pixels differ";
  }
}

}  // namespace
