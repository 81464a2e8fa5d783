// Guards the scene every subcommand of relief-export starts from: the arrow
// keys' frames held one after another (not together, where only Up would act)
// and bounded as in the viewer, with the same bits however many frames; the one updateRepr at the
// final scales giving the very arrays the viewer's rebuild frame after frame leaves; the data read
// from the data folder with the working folder put back, also when the data
// is malformed or the folder is missing.
#include "export/scene_preparation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "drawing/camera.h"
#include "mesh/relief_mesh.h"
#include "support/scene_test.h"

namespace {

std::string workingFolder() {
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? path : "";
}

CommonOptions keys(int up, int down, int left, int right) {
  CommonOptions options;
  options.up = up;
  options.down = down;
  options.left = left;
  options.right = right;
  return options;
}

TEST(ScalesAfterKeys, ArrowKeysHeldOneAfterAnother) {
  struct Case {
    int up, down, left, right;
    float heightScale, colorScale;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 1.0f, 1.0f},      {3, 0, 0, 0, 3.375f, 1.0f},
      {1, 1, 0, 0, 1.125f, 1.0f},     // not back to 1: the viewer's Up then Down
      {2, 2, 0, 0, 1.265625f, 1.0f},  // 1.5^2 0.75^2; held together only Up would act: 2.25
      {0, 0, 1, 1, 1.0f, 1.125f},    {0, 2, 0, 3, 0.5625f, 3.375f},
  };
  for (const Case& c : cases) {
    const MeshScales scales = scalesAfterKeys(keys(c.up, c.down, c.left, c.right));
    EXPECT_EQ(bitsOf(scales.heightScale), bitsOf(c.heightScale))
        << c.up << " " << c.down << " " << c.left << " " << c.right;
    EXPECT_EQ(bitsOf(scales.colorScale), bitsOf(c.colorScale))
        << c.up << " " << c.down << " " << c.left << " " << c.right;
  }
}

// The viewer's key step frame by frame: every frame of every key stepped.
MeshScales frameByFrame(int up, int down, int left, int right) {
  MeshScales scales;
  for (int i = 0; i < up; ++i) scales.heightScale = scaledBy(scales.heightScale, 1.5);
  for (int i = 0; i < down; ++i) scales.heightScale = scaledBy(scales.heightScale, 0.75);
  for (int i = 0; i < left; ++i) scales.colorScale = scaledBy(scales.colorScale, 0.75);
  for (int i = 0; i < right; ++i) scales.colorScale = scaledBy(scales.colorScale, 1.5);
  return scales;
}

TEST(ScalesAfterKeys, ScalesStopAtTheViewersBounds) {
  // 1.5^55 would pass maxScale and 0.75^78 minScale: from there on a frame
  // leaves the scale as it is, so more frames change nothing.
  const MeshScales high = scalesAfterKeys(keys(54, 0, 0, 0));
  EXPECT_LE(high.heightScale, maxScale);
  EXPECT_EQ(bitsOf(scalesAfterKeys(keys(1000, 0, 0, 0)).heightScale), bitsOf(high.heightScale));
  const MeshScales low = scalesAfterKeys(keys(0, 0, 77, 0));
  EXPECT_GE(low.colorScale, minScale);
  EXPECT_EQ(bitsOf(scalesAfterKeys(keys(0, 0, 1000, 0)).colorScale), bitsOf(low.colorScale));

  // Keys held far past their bounds, one after the other, are not stepped
  // frame by frame, yet end where the viewer's frames end: the most frames a
  // count takes as a thousand (past every bound) stepped one by one.
  const int most = std::numeric_limits<int>::max();
  struct Case {
    int up, down, left, right;
  };
  const Case cases[] = {{most, 0, 0, 0},    {0, most, 0, 0},    {0, 0, most, 0},   {0, 0, 0, most},
                        {most, most, 0, 0}, {0, most, 3, most}, {most, 5, most, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.up << " " << c.down << " " << c.left << " " << c.right);
    auto capped = [&](int frames) { return frames == most ? 1000 : frames; };
    const MeshScales far = scalesAfterKeys(keys(c.up, c.down, c.left, c.right));
    const MeshScales stepped =
        frameByFrame(capped(c.up), capped(c.down), capped(c.left), capped(c.right));
    EXPECT_EQ(bitsOf(far.heightScale), bitsOf(stepped.heightScale));
    EXPECT_EQ(bitsOf(far.colorScale), bitsOf(stepped.colorScale));
  }
}

class PrepareScene : public SceneTest {};

// The three arrays as floats.
std::vector<float> arrays() {
  const std::size_t floats = static_cast<std::size_t>(sss) / sizeof(float);
  std::vector<float> all(g_vertex_buffer_data, g_vertex_buffer_data + floats);
  all.insert(all.end(), g_vertex_color_data, g_vertex_color_data + floats);
  all.insert(all.end(), g_vertex_normal_data, g_vertex_normal_data + floats);
  return all;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(PrepareScene, OneBuildAtTheFinalScalesIsTheViewersFrameByFrameRebuild) {
  const std::string folder = std::string(RELIEF_FIXTURES) + "/alps";
  // The viewer: the start-up mesh, then one rebuild per frame of Up, Up, Left.
  readDataIn(folder);
  float heightScale = 1.0f, colorScale = 1.0f;
  updateRepr(heightScale, colorScale);
  for (const double factor : {1.5, 1.5}) {
    heightScale = scaledBy(heightScale, factor);
    updateRepr(heightScale, colorScale);
  }
  colorScale = scaledBy(colorScale, 0.75);
  updateRepr(heightScale, colorScale);
  const std::vector<float> viewer = arrays();

  resetSceneState();
  CommonOptions options = keys(2, 0, 1, 0);
  options.dataFolder = folder;
  const std::string before = workingFolder();
  MeshScales scales;
  captureStdout([&] { scales = prepareScene(options); });
  EXPECT_EQ(workingFolder(), before) << "the working folder is put back";
  EXPECT_EQ(bitsOf(scales.heightScale), bitsOf(heightScale));
  EXPECT_EQ(bitsOf(scales.colorScale), bitsOf(colorScale));
  ASSERT_FALSE(facets.empty());
  EXPECT_TRUE(sameBits(arrays(), viewer)) << "every position, colour and normal bit for bit";
}

TEST_F(PrepareScene, FailuresAreOneLineAndTheWorkingFolderIsPutBack) {
  const std::string malformed = makeTempFolder();
  writeFile(malformed, "villes.csv", "header\n1;A;100;1;0.1;abc;10;20\n");
  struct Case {
    std::string folder;
    std::string message;
  };
  const Case cases[] = {
      {malformed, "villes.csv: row 1, field 6: no number in \"abc\""},
      {malformed + "/none", "data folder " + malformed + "/none: No such file or directory"},
      {makeTempFolder(), "no site: neither villes.csv nor fra.geo.json gave a position"},
  };
  for (const Case& c : cases) {
    resetSceneState();
    CommonOptions options;
    options.dataFolder = c.folder;
    const std::string before = workingFolder();
    try {
      captureStdout([&] { prepareScene(options); });
      ADD_FAILURE() << "no error in " << c.folder;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(workingFolder(), before) << c.folder;
  }
}

}  // namespace
