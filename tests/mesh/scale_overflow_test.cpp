// Guards the mesh builder and the key steps against scales far past float
// range. The key steps keep each scale within 2^-32 to 2^32, so a held arrow
// key stops at the bound and the opposite key brings the map back, every
// array finite on the way. Below that, the builder itself must take any
// scale, infinity and 0 included: heights, greys and normals may then be
// infinite or NaN, but every rebuild must write the same triangles into the
// same blocks: x and y of every vertex and the whole sea quad as at scale 1,
// the tessellation and the maps untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "drawing/camera.h"
#include "mesh/relief_mesh.h"
#include "support/scene_test.h"
#include "support/scene_test_support.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float biggest = std::numeric_limits<float>::max();

class ScaleOverflow : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    readDataIn(std::string(RELIEF_FIXTURES) + "/alps");
    updateRepr(1.0f, 1.0f);
    bytes = sss;
    positions = g_vertex_buffer_data;
    colours = g_vertex_color_data;
    normals = g_vertex_normal_data;
    cells = facets.size();
    heightEntries = altitudes.size();
    colourEntries = infos2.size();
    startPositions = copy(g_vertex_buffer_data);
    startColours = copy(g_vertex_color_data);
    startNormals = copy(g_vertex_normal_data);
  }

  std::vector<float> copy(const float* array) const {
    return std::vector<float>(array, array + sss / 4);
  }
  int64_t seaStart() const { return sss / 4 - 36; }  // index of the sea quad's first float

  // What every rebuild must leave as the first one did.
  void expectSameLayout() {
    ASSERT_EQ(sss, bytes);
    ASSERT_EQ(g_vertex_buffer_data, positions);
    ASSERT_EQ(g_vertex_color_data, colours);
    ASSERT_EQ(g_vertex_normal_data, normals);
    ASSERT_EQ(facets.size(), cells);
    EXPECT_EQ(altitudes.size(), heightEntries) << "no new map entry";
    EXPECT_EQ(infos2.size(), colourEntries) << "no new map entry";
    for (int64_t i = 0; i < sss / 4; i += 3) {
      // x and y of every vertex do not depend on the scales.
      ASSERT_EQ(bitsOf(g_vertex_buffer_data[i]), bitsOf(startPositions[i])) << "float " << i;
      ASSERT_EQ(bitsOf(g_vertex_buffer_data[i + 1]), bitsOf(startPositions[i + 1]))
          << "float " << i + 1;
    }
    for (int64_t i = seaStart(); i < sss / 4; ++i) {
      ASSERT_EQ(bitsOf(g_vertex_buffer_data[i]), bitsOf(startPositions[i])) << "sea float " << i;
      ASSERT_EQ(bitsOf(g_vertex_color_data[i]), bitsOf(startColours[i])) << "sea float " << i;
      ASSERT_EQ(bitsOf(g_vertex_normal_data[i]), bitsOf(startNormals[i])) << "sea float " << i;
    }
  }

  // Whether every float of the three arrays is finite.
  bool allFinite() const {
    for (const float* array : {g_vertex_buffer_data, g_vertex_color_data, g_vertex_normal_data}) {
      for (int64_t i = 0; i < sss / 4; ++i) {
        if (!std::isfinite(array[i])) return false;
      }
    }
    return true;
  }

  // How many heights (z of the relief's vertices) are not finite.
  int64_t unboundedHeights() const {
    int64_t count = 0;
    for (int64_t i = 2; i < seaStart(); i += 3) {
      if (!std::isfinite(g_vertex_buffer_data[i])) ++count;
    }
    return count;
  }

  int64_t bytes = 0;
  const float* positions = nullptr;
  const float* colours = nullptr;
  const float* normals = nullptr;
  std::size_t cells = 0, heightEntries = 0, colourEntries = 0;
  std::vector<float> startPositions, startColours, startNormals;
};

TEST_F(ScaleOverflow, ExtremeScalesKeepTheLayout) {
  struct Case {
    const char* what;
    float heightScale, colorScale;
    bool heightsUnbounded;  // some height is infinite or NaN
  };
  const float tiny = std::numeric_limits<float>::denorm_min();
  const Case cases[] = {
      {"infinite heights", inf, 1.0f, true},
      {"infinite greys", 1.0f, inf, false},
      {"both infinite", inf, inf, true},
      {"the largest float: finite heights, overflowing normals", biggest, biggest, false},
      {"the smallest subnormal", tiny, tiny, false},
      {"zero", 0.0f, 0.0f, false},
      {"back to 1", 1.0f, 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    updateRepr(c.heightScale, c.colorScale);
    expectSameLayout();
    EXPECT_EQ(unboundedHeights() > 0, c.heightsUnbounded);
  }
  // Back at scale 1 every array holds the first build again.
  EXPECT_EQ(std::memcmp(g_vertex_buffer_data, startPositions.data(), sss), 0);
  EXPECT_EQ(std::memcmp(g_vertex_color_data, startColours.data(), sss), 0);
}

// The key step's arithmetic, one rebuild per frame as in the frame loop: a
// scale key held far past the bound, then the opposite key held. Every array
// stays finite, a frame at the bound rebuilds the same arrays, and on the way
// back the relief passes through its start heights scaled by 0.75 to 1.
TEST_F(ScaleOverflow, HeldKeyStopsAtTheBoundAndTheOppositeKeyComesBack) {
  struct Case {
    const char* what;
    double up, down;  // the factors of the key held first and of its opposite
    bool heights;     // the keys change heightScale, else colorScale
  };
  const Case cases[] = {
      {"Up then Down", 1.5, 0.75, true},
      {"Down then Up", 0.75, 1.5, true},
      {"Right then Left", 1.5, 0.75, false},
      {"Left then Right", 0.75, 1.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    float scale = 1.0f;
    auto frame = [&](double factor) {
      scale = scaledBy(scale, factor);
      updateRepr(c.heights ? scale : 1.0f, c.heights ? 1.0f : scale);
    };
    for (int i = 0; i < 300; ++i) {
      frame(c.up);
      ASSERT_TRUE(allFinite()) << "frame " << i << " of the first key, scale " << scale;
    }
    EXPECT_TRUE(scale >= minScale && scale <= maxScale) << scale;
    const std::vector<float> atBound = copy(g_vertex_buffer_data);
    frame(c.up);
    EXPECT_EQ(std::memcmp(g_vertex_buffer_data, atBound.data(), sss), 0) << "the bound holds";
    expectSameLayout();

    int frames = 0;
    const auto back = [&] { return c.up > 1 ? scale <= 1.0f : scale >= 1.0f; };
    while (!back() && frames < 1000) {
      frame(c.down);
      ASSERT_TRUE(allFinite()) << "frame " << frames << " of the opposite key, scale " << scale;
      ++frames;
    }
    ASSERT_TRUE(back()) << "the opposite key never came back past 1: " << scale;
    // One step past 1 at most: the map is near its start.
    EXPECT_GE(scale, c.up > 1 ? 0.75f : 1.0f);
    EXPECT_LT(scale, c.up > 1 ? 1.0f + 1e-6f : 1.5f);
    if (c.heights) {
      for (int64_t i = 2; i < seaStart(); i += 3) {
        ASSERT_NEAR(g_vertex_buffer_data[i], scale * startPositions[i],
                    1e-6f * std::fabs(startPositions[i]) + 1e-30f)
            << "height " << i;
      }
    } else {
      EXPECT_EQ(std::memcmp(g_vertex_buffer_data, startPositions.data(), sss), 0)
          << "the colour scale leaves the positions as at the start";
    }
    expectSameLayout();
  }
}

}  // namespace
