// Guards the relief mesh builder: the layout of the three arrays (one triangle
// per cell corner, then the sea quad), the values of every vertex bit for bit
// (float products, double divisions), the per-cell tint, the normals, and the
// entries its lookups leave in the maps.
#include "mesh/relief_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/scene_state.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"
#include "support/scene_test_support.h"

namespace {

// One vertex of one of the arrays.
struct Vertex {
  float x, y, z;
};

Vertex at(const float* array, int64_t triangle, int corner) {
  const float* v = array + 9 * triangle + 3 * corner;
  return {v[0], v[1], v[2]};
}

void expectVertex(const Vertex& v, float x, float y, float z) {
  EXPECT_EQ(bitsOf(v.x), bitsOf(x));
  EXPECT_EQ(bitsOf(v.y), bitsOf(y));
  EXPECT_EQ(bitsOf(v.z), bitsOf(z));
}

class ReliefMesh : public SceneTest {
 protected:
  // Installs a hand-made tessellation with arrays sized as the data
  // preparation sizes them; the normal array starts as garbage but for the
  // sea quad's upward normals. The cell mesh is taken once the test has put
  // its values in the maps (build).
  void useCells(const std::vector<std::vector<cv::Point2f>>& cells,
                const std::vector<cv::Point2f>& sites) {
    const int64_t corners = installCells(cells, sites);
    std::memset(g_vertex_normal_data, 0x7f, sss);
    for (int v = 0; v < 12; ++v) {
      float* n = g_vertex_normal_data + 9 * corners + 3 * v;
      n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;
    }
  }

  // The cell mesh of the cells as installed, then the arrays at these scales.
  void build(float heightScale, float colorScale) {
    takeCellMesh();
    updateRepr(heightScale, colorScale);
  }

  int64_t triangles() const { return sss / 36; }
};

// The sea quad: (x, y) of each vertex, its first vertex bright blue.
const float seaQuad[4][6] = {{0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
                             {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
                             {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
                             {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f}};

void expectSeaQuadAt(int64_t first) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    for (int v = 0; v < 3; ++v) {
      expectVertex(at(g_vertex_buffer_data, first + k, v), seaQuad[k][2 * v], seaQuad[k][2 * v + 1],
                   0.0f);
      expectVertex(at(g_vertex_color_data, first + k, v), 0.0f, 0.0f, v == 0 ? 0.7f : 0.1f);
      expectVertex(at(g_vertex_normal_data, first + k, v), 0.0f, 0.0f, 1.0f);
    }
  }
}

// The tint of cell i: the first two draws after seeding with i.
std::pair<float, float> tintOf(unsigned int i) {
  std::srand(i);
  const int r1 = std::rand() % 256;
  const int r2 = std::rand() % 256;
  return {0.5f + static_cast<float>(r1) / 512.0f, 0.5f + static_cast<float>(r2) / 512.0f};
}

// Builds the mesh of the data in `folder` and checks every triangle.
void checkMeshOf(const std::string& folder) {
  readDataIn(folder);
  int64_t corners = 0;
  for (const auto& cell : facets) corners += static_cast<int64_t>(cell.size());
  ASSERT_EQ(sss, 36 * corners + 144);
  updateRepr(1.0f, 1.0f);

  int64_t t = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const cv::Point2f site = centers[i];
    for (std::size_t j = 0; j < facets[i].size(); ++j, ++t) {
      SCOPED_TRACE(testing::Message() << "cell " << i << " corner " << j);
      const Vertex apex = at(g_vertex_buffer_data, t, 0);
      EXPECT_EQ(apex.x, site.x / 1000.0f);
      EXPECT_EQ(apex.y, site.y / 1000.0f);
      EXPECT_EQ(apex.z, altitudes[site]);
      EXPECT_EQ(at(g_vertex_buffer_data, t, 1).x, facets[i][j].x / 1000.0f);
      EXPECT_EQ(at(g_vertex_buffer_data, t, 2).y,
                facets[i][(j + facets[i].size() - 1) % facets[i].size()].y / 1000.0f);
      const Vertex grey = at(g_vertex_color_data, t, 0);
      EXPECT_EQ(grey.x, infos2[site]);
      EXPECT_EQ(grey.y, grey.x);
      EXPECT_EQ(grey.z, grey.x);
      for (int v = 1; v < 3; ++v) {
        const Vertex tint = at(g_vertex_color_data, t, v);
        for (float channel : {tint.x, tint.y}) {
          EXPECT_GE(channel, 0.5f);
          EXPECT_LE(channel, 0.998046875f);
          const float steps = (channel - 0.5f) * 512.0f;
          EXPECT_EQ(steps, std::floor(steps)) << "tints come in steps of 1/512";
        }
        EXPECT_EQ(tint.z, 0.5f);
      }
      const Vertex n = at(g_vertex_normal_data, t, 0);
      const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
      if (!std::isnan(length)) {
        EXPECT_NEAR(length, 1.0f, 1e-6f);
      }
      for (int v = 1; v < 3; ++v) {
        const Vertex same = at(g_vertex_normal_data, t, v);
        EXPECT_EQ(std::memcmp(&same, &n, sizeof n), 0) << "one normal per triangle";
      }
    }
  }
  EXPECT_EQ(t + 4, sss / 36);
  expectSeaQuadAt(t);
}

// The three arrays' floats of one triangle, for the log.
void printTriangle(int64_t t) {
  const char* names[] = {"position", "colour", "normal"};
  const float* arrays[] = {g_vertex_buffer_data, g_vertex_color_data, g_vertex_normal_data};
  for (int a = 0; a < 3; ++a) {
    std::printf("  triangle %lld %-8s", static_cast<long long>(t), names[a]);
    for (int v = 0; v < 3; ++v) {
      const Vertex p = at(arrays[a], t, v);
      std::printf(" (%.9g, %.9g, %.9g)", p.x, p.y, p.z);
    }
    std::printf("\n");
  }
}

TEST_F(ReliefMesh, InvariantsOverASmallTessellation) {
  checkMeshOf(std::string(RELIEF_FIXTURES) + "/alps");
}

TEST_F(ReliefMesh, InvariantsOverTheShippedData) {
  checkMeshOf(RELIEF_DATA);
  const int64_t last = sss / 36 - 5;
  for (int64_t t : {int64_t{0}, int64_t{1}, last}) printTriangle(t);
}

TEST_F(ReliefMesh, NoCellsLeaveOnlyTheSeaQuad) {
  useCells({}, {});
  ASSERT_EQ(sss, 144);
  build(1.0f, 1.0f);
  expectSeaQuadAt(0);
}

TEST_F(ReliefMesh, FanCoversEveryEdgeAndTintsFollowTheCellIndex) {
  // Cell 0 has no corners; cell 1 is a triangle, cell 2 a single corner.
  const cv::Point2f s1(500, 500), a(600, 500), b(500, 600), c(400, 400);
  const cv::Point2f s2(200, 200), d(250, 250);
  useCells({{}, {a, b, c}, {d}}, {{100, 100}, s1, s2});
  altitudes[s1] = 0.3f;
  altitudes[a] = 0.6f;
  altitudes[b] = 0.9f;
  altitudes[c] = 0.3f;
  build(1.0f, 1.0f);
  ASSERT_EQ(triangles(), 4 + 4);

  // Triangles (s1, a, c), (s1, b, a), (s1, c, b): j = 0 closes with the last corner.
  expectVertex(at(g_vertex_buffer_data, 0, 0), 0.5f, 0.5f, 0.3f);
  expectVertex(at(g_vertex_buffer_data, 0, 1), 0.6f, 0.5f, static_cast<float>(0.6f / 3.0));
  expectVertex(at(g_vertex_buffer_data, 0, 2), 0.4f, 0.4f, static_cast<float>(0.3f / 3.0));
  expectVertex(at(g_vertex_buffer_data, 1, 1), 0.5f, 0.6f, static_cast<float>(0.9f / 3.0));
  expectVertex(at(g_vertex_buffer_data, 1, 2), 0.6f, 0.5f, static_cast<float>(0.6f / 3.0));
  expectVertex(at(g_vertex_buffer_data, 2, 1), 0.4f, 0.4f, static_cast<float>(0.3f / 3.0));
  expectVertex(at(g_vertex_buffer_data, 2, 2), 0.5f, 0.6f, static_cast<float>(0.9f / 3.0));

  // Cell 1 is tinted by seed 1 although cell 0 drew nothing.
  const auto [red, green] = tintOf(1);
  for (int t = 0; t < 3; ++t) {
    expectVertex(at(g_vertex_color_data, t, 1), red, green, 0.5f);
    expectVertex(at(g_vertex_color_data, t, 2), red, green, 0.5f);
  }
  const auto [red2, green2] = tintOf(2);
  expectVertex(at(g_vertex_color_data, 3, 1), red2, green2, 0.5f);

  // The single-corner cell: its two base vertices coincide, its normal is NaN.
  const Vertex base1 = at(g_vertex_buffer_data, 3, 1), base2 = at(g_vertex_buffer_data, 3, 2);
  EXPECT_EQ(std::memcmp(&base1, &base2, sizeof base1), 0);
  EXPECT_TRUE(std::isnan(at(g_vertex_normal_data, 3, 0).x));
  expectSeaQuadAt(4);
}

// The tints drawn on a state of their own are those of srand(i) and two rand()
// for every cell index of a large scene (seed 0 among them, which the C
// library takes as 1), and drawing them leaves the standard generator alone.
TEST(Tints, FollowTheStandardGeneratorAndLeaveItAlone) {
  constexpr std::size_t count = 120000;
  std::srand(777);
  std::rand();
  const std::vector<Tint> tints = drawTints(count);
  const int next = std::rand();
  std::srand(777);
  std::rand();
  EXPECT_EQ(next, std::rand()) << "drawTints moved the standard generator";

  ASSERT_EQ(tints.size(), count);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto [red, green] = tintOf(static_cast<unsigned int>(i));
    if (bitsOf(tints[i].red) != bitsOf(red) || bitsOf(tints[i].green) != bitsOf(green)) {
      if (++wrong <= 5) {
        ADD_FAILURE() << "cell " << i << ": " << tints[i].red << ", " << tints[i].green
                      << " against " << red << ", " << green;
      }
    }
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(ReliefMesh, FlatCounterClockwiseCellFacesUp) {
  const cv::Point2f s(500, 500);
  useCells({{{600, 500}, {500, 600}, {400, 500}, {500, 400}}}, {s});
  build(1.0f, 1.0f);
  for (int t = 0; t < 4; ++t) {
    const Vertex n = at(g_vertex_normal_data, t, 0);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 0.0f);
    EXPECT_EQ(n.z, 1.0f);
  }
}

TEST_F(ReliefMesh, CornerHeightIsAFloatProductDividedInDouble) {
  // For these values a product taken in double would land one float away.
  const float heightScale = 3.375f, sum = 0.04989141225814819f;
  const cv::Point2f s(500, 500), u(600, 500), v(500, 600);
  useCells({{u, v}}, {s});
  altitudes[u] = sum;
  altitudes[v] = 0.11286836862564087f;
  build(heightScale, 1.0f);
  EXPECT_EQ(bitsOf(at(g_vertex_buffer_data, 0, 1).z), bitsOf(0.05612783506512642f));
  EXPECT_EQ(bitsOf(at(g_vertex_buffer_data, 0, 2).z), bitsOf(0.12697692215442657f));
}

TEST_F(ReliefMesh, ScalesChangeOnlyHeightsGreysAndNormals) {
  readDataIn(std::string(RELIEF_FIXTURES) + "/alps");
  const std::size_t floats = static_cast<std::size_t>(sss / 4);
  updateRepr(1.0f, 1.0f);
  const std::vector<float> positions(g_vertex_buffer_data, g_vertex_buffer_data + floats);
  const std::vector<float> colours(g_vertex_color_data, g_vertex_color_data + floats);
  const std::vector<float> normals(g_vertex_normal_data, g_vertex_normal_data + floats);

  updateRepr(1.0f, 1.0f);
  EXPECT_EQ(std::memcmp(positions.data(), g_vertex_buffer_data, sss), 0);
  EXPECT_EQ(std::memcmp(colours.data(), g_vertex_color_data, sss), 0);
  EXPECT_EQ(std::memcmp(normals.data(), g_vertex_normal_data, sss), 0) << "NaNs included";

  updateRepr(2.0f, 0.0f);
  const int64_t facetTriangles = sss / 36 - 4;
  for (int64_t t = 0; t < facetTriangles; ++t) {
    for (int v = 0; v < 3; ++v) {
      const std::size_t k = static_cast<std::size_t>(9 * t + 3 * v);
      EXPECT_EQ(g_vertex_buffer_data[k], positions[k]);
      EXPECT_EQ(g_vertex_buffer_data[k + 1], positions[k + 1]);
      if (v == 0) {
        EXPECT_EQ(g_vertex_buffer_data[k + 2], 2.0f * positions[k + 2]) << "site z doubles";
        EXPECT_EQ(g_vertex_color_data[k], 0.0f) << "grey scaled to black";
      } else {
        EXPECT_EQ(std::memcmp(g_vertex_color_data + k, colours.data() + k, 12), 0)
            << "tints do not follow the scales";
      }
    }
  }
  const std::size_t sea = static_cast<std::size_t>(9 * facetTriangles);
  EXPECT_EQ(std::memcmp(g_vertex_buffer_data + sea, positions.data() + sea, 144), 0);
  EXPECT_EQ(std::memcmp(g_vertex_color_data + sea, colours.data() + sea, 144), 0);
}

TEST_F(ReliefMesh, MissingEntriesReadAsZeroAndStay) {
  const cv::Point2f s(500, 500), u(600, 500), v(500, 600);
  useCells({{u, v}}, {s});
  build(1.0f, 1.0f);
  EXPECT_EQ(altitudes.size(), 3u);
  EXPECT_EQ(infos2.size(), 1u);
  EXPECT_EQ(infos2.count(s), 1u);
  EXPECT_EQ(at(g_vertex_buffer_data, 0, 0).z, 0.0f);
  EXPECT_EQ(at(g_vertex_color_data, 0, 0).x, 0.0f);
}

}  // namespace
