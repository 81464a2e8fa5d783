// Guards the mesh builder's repeated rebuilds. The data preparation hands it
// the cell mesh (or it is taken from a scene made by hand) and every call
// writes the triangles from it; every call must still give, byte for byte,
// what a straightforward rebuild gives: the same three arrays, the same map
// entries afterwards, the same state of the pseudo-random generator. The straightforward rebuild
// below follows the arithmetic of the mesh builder step by step (float products, the corner
// division in double, the cross product and normalisation in float) and does
// its four inserting lookups per triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test_support.h"

namespace {

void putVertex(float* at, float x, float y, float z) {
  at[0] = x;
  at[1] = y;
  at[2] = z;
}

void referenceRebuild(float heightScale, float colorScale) {
  int64_t t = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const cv::Point2f s = centers[i];
    std::srand(static_cast<unsigned int>(i));
    const int r1 = std::rand() % 256;
    const int r2 = std::rand() % 256;
    const float a = static_cast<float>(static_cast<double>(r1) / 256.0);
    const float b = static_cast<float>(static_cast<double>(r2) / 256.0);
    const float red = static_cast<float>(0.5 + static_cast<double>(a) / 2.0);
    const float green = static_cast<float>(0.5 + static_cast<double>(b) / 2.0);
    const float blue = static_cast<float>(0.5 + static_cast<double>(0.0f) / 2.0);

    const std::size_t n = facets[i].size();
    for (std::size_t j = 0; j < n; ++j, ++t) {
      const cv::Point2f u = facets[i][j];
      const cv::Point2f v = facets[i][(j + n - 1) % n];
      const float x0 = s.x / w, y0 = s.y / w, z0 = heightScale * altitudes[s];
      const float x1 = u.x / w, y1 = u.y / w;
      const float z1 = static_cast<float>(static_cast<double>(heightScale * altitudes[u]) / 3.0);
      const float x2 = v.x / w, y2 = v.y / w;
      const float z2 = static_cast<float>(static_cast<double>(heightScale * altitudes[v]) / 3.0);
      const float q = colorScale * infos2[s];

      const float e1x = x1 - x0, e1y = y1 - y0, e1z = z1 - z0;
      const float e2x = x2 - x0, e2y = y2 - y0, e2z = z2 - z0;
      const float cx = e1y * e2z - e2y * e1z;
      const float cy = e1z * e2x - e2z * e1x;
      const float cz = e1x * e2y - e2x * e1y;
      const float inverse = 1.0f / std::sqrt(cx * cx + cy * cy + cz * cz);
      const float nx = -(cx * inverse), ny = -(cy * inverse), nz = -(cz * inverse);

      float* position = g_vertex_buffer_data + 9 * t;
      float* colour = g_vertex_color_data + 9 * t;
      float* normal = g_vertex_normal_data + 9 * t;
      putVertex(position, x0, y0, z0);
      putVertex(position + 3, x1, y1, z1);
      putVertex(position + 6, x2, y2, z2);
      putVertex(colour, q, q, q);
      putVertex(colour + 3, red, green, blue);
      putVertex(colour + 6, red, green, blue);
      for (int k = 0; k < 3; ++k) putVertex(normal + 3 * k, nx, ny, nz);
    }
  }
  const float sea[4][6] = {{0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
                           {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
                           {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f}};
  for (int k = 0; k < 4; ++k, ++t) {
    for (int v = 0; v < 3; ++v) {
      putVertex(g_vertex_buffer_data + 9 * t + 3 * v, sea[k][2 * v], sea[k][2 * v + 1], 0.0f);
      putVertex(g_vertex_color_data + 9 * t + 3 * v, 0.0f, 0.0f, v == 0 ? 0.7f : 0.1f);
    }
  }
}

using Entries = MapEntries;

struct Arrays {
  std::vector<float> positions, colours, normals;
};

Arrays copyArrays() {
  const std::size_t floats = static_cast<std::size_t>(sss / 4);
  return {{g_vertex_buffer_data, g_vertex_buffer_data + floats},
          {g_vertex_color_data, g_vertex_color_data + floats},
          {g_vertex_normal_data, g_vertex_normal_data + floats}};
}

// One call: its two scales, and what is done to the scene state just before.
struct Step {
  float heightScale, colorScale;
  std::function<void()> before;
};

struct Outcome {
  std::vector<Arrays> arrays;  // after each step
  Entries heights, colours;    // the maps after the last step
  int nextDraw;                // the generator's next value after the last step
};

// How the scene was made: by readData, which hands the mesh builder its cell
// mesh, or by hand, after which the builder's side takes it (takeCellMesh).
enum class Made { byReadData, byHand };

// Builds the scene with `setUp`, fills every float the builder writes with a
// NaN pattern, then runs the steps through `rebuild`. `takeMesh` is what the
// builder's side does after a scene made by hand and after each change of a
// step; nothing on the reference's side.
Outcome run(const std::function<void()>& setUp, Made made, const std::vector<Step>& steps,
            const std::function<void(float, float)>& rebuild,
            const std::function<void()>& takeMesh) {
  resetSceneState();
  setUp();
  if (made == Made::byHand && takeMesh) takeMesh();
  const std::size_t floats = static_cast<std::size_t>(sss / 4);
  const uint32_t poison = 0x7fc0dead;
  for (std::size_t k = 0; k < floats; ++k) {
    std::memcpy(g_vertex_buffer_data + k, &poison, 4);
    std::memcpy(g_vertex_color_data + k, &poison, 4);
    if (k + 36 < floats) std::memcpy(g_vertex_normal_data + k, &poison, 4);
  }
  std::srand(4242);  // a known state for scenes without cells, which draw nothing

  Outcome outcome;
  for (const Step& step : steps) {
    if (step.before) {
      step.before();
      if (takeMesh) takeMesh();
    }
    rebuild(step.heightScale, step.colorScale);
    outcome.arrays.push_back(copyArrays());
  }
  outcome.heights = entriesOf(altitudes);
  outcome.colours = entriesOf(infos2);
  outcome.nextDraw = std::rand();
  resetSceneState();
  return outcome;
}

// The index of the first float whose bytes differ, or -1. With NaN inputs
// two NaNs count as equal: where two different NaNs meet in one operation the
// result is the one the compiler put first, which neither rebuild fixes.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b, bool nanInputs) {
  if (a.size() != b.size()) return 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (nanInputs && std::isnan(a[k]) && std::isnan(b[k])) continue;
    if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0) return static_cast<long>(k);
  }
  return -1;
}

void expectSameOutcome(const std::function<void()>& setUp, Made made,
                       const std::vector<Step>& steps, bool nanInputs = false) {
  const Outcome built = run(
      setUp, made, steps, [](float h, float c) { updateRepr(h, c); }, takeCellMesh);
  const Outcome reference = run(setUp, made, steps, referenceRebuild, {});
  ASSERT_EQ(built.arrays.size(), reference.arrays.size());
  for (std::size_t s = 0; s < steps.size(); ++s) {
    SCOPED_TRACE(testing::Message() << "step " << s << ", scales " << steps[s].heightScale << ", "
                                    << steps[s].colorScale);
    EXPECT_EQ(firstDifference(built.arrays[s].positions, reference.arrays[s].positions, nanInputs),
              -1)
        << "positions";
    EXPECT_EQ(firstDifference(built.arrays[s].colours, reference.arrays[s].colours, nanInputs), -1)
        << "colours";
    EXPECT_EQ(firstDifference(built.arrays[s].normals, reference.arrays[s].normals, nanInputs), -1)
        << "normals";
  }
  // Two calls with the same scales give the same bytes, NaNs included: the
  // first call and the ones after it must not compute differently.
  for (std::size_t s = 1; s < steps.size(); ++s) {
    if (steps[s].before || steps[s].heightScale != steps[s - 1].heightScale ||
        steps[s].colorScale != steps[s - 1].colorScale) {
      continue;
    }
    SCOPED_TRACE(testing::Message() << "step " << s << " repeats the scales of step " << s - 1);
    EXPECT_EQ(firstDifference(built.arrays[s].positions, built.arrays[s - 1].positions, false), -1);
    EXPECT_EQ(firstDifference(built.arrays[s].colours, built.arrays[s - 1].colours, false), -1);
    EXPECT_EQ(firstDifference(built.arrays[s].normals, built.arrays[s - 1].normals, false), -1);
  }
  EXPECT_EQ(built.heights, reference.heights) << "entries of altitudes";
  EXPECT_EQ(built.colours, reference.colours) << "entries of infos2";
  EXPECT_EQ(built.nextDraw, reference.nextDraw) << "state of the generator";
}

const float infinity = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();

// Scales as the keys leave them, and some no key reaches: zero, negative,
// overflowing to infinity, subnormal products, NaN. Each kind comes twice in a
// row, once from the call that takes the plan and once from a later one.
std::vector<Step> scaleSequence() {
  return {{1.0f, 1.0f, {}},     {1.0f, 1.0f, {}},     {1.5f, 1.0f, {}},     {1.125f, 0.75f, {}},
          {1.125f, 0.75f, {}},  {0.0f, 1.0f, {}},     {-2.5f, 3.0f, {}},    {3e38f, 1.0f, {}},
          {infinity, 0.0f, {}}, {infinity, 0.0f, {}}, {1e-38f, 1e-38f, {}}, {nan, 1.0f, {}},
          {nan, 1.0f, {}},      {1.0f, nan, {}},      {1.0f, nan, {}},      {1.0f, 1.0f, {}}};
}

std::function<void()> readFixture(const std::string& name) {
  return [name] { readDataIn(std::string(RELIEF_FIXTURES) + "/" + name); };
}

TEST(RebuildEquivalence, FixturesOverAScaleSequence) {
  for (const char* fixture : {"alps", "towns-2000"}) {
    SCOPED_TRACE(fixture);
    expectSameOutcome(readFixture(fixture), Made::byReadData, scaleSequence());
  }
}

// A change of the scene state between two calls, followed by takeCellMesh()
// as the contract asks of whoever changes it (the viewer never does; tests and
// tools may): the next call must build from the changed scene.
TEST(RebuildEquivalence, ChangesBetweenCallsThenTakeCellMesh) {
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"a site's height", [] { altitudes[centers[7]] = 0.125f; }},
      {"a corner's sum", [] { altitudes[facets[3][1]] = -3.0f; }},
      {"a site's colour", [] { infos2[centers[2]] = 7.5f; }},
      {"a new entry in each map",
       [] {
         altitudes[cv::Point2f(-5, -5)] = 1.0f;
         infos2[cv::Point2f(-5, -5)] = 1.0f;
       }},
      {"a cell's corners turned by one",
       [] {
         std::vector<cv::Point2f>& cell = facets[4];
         std::rotate(cell.begin(), cell.begin() + 1, cell.end());
       }},
      {"a corner moved to a point without entry", [] { facets[5][0].x += 0.5f; }},
      {"a site moved to a point without entry", [] { centers[6].y += 0.5f; }},
      {"two cells of equal size swapped",
       [] {
         for (std::size_t i = 2; i < facets.size(); ++i) {
           if (facets[i].size() == facets[1].size()) {
             std::swap(facets[1], facets[i]);
             std::swap(centers[1], centers[i]);
             return;
           }
         }
         FAIL() << "no two cells of equal size";
       }},
      {"the scene emptied and read again",
       [] {
         resetSceneState();
         readDataIn(std::string(RELIEF_FIXTURES) + "/towns-2000");
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    expectSameOutcome(
        readFixture("towns-2000"), Made::byReadData,
        {{1.0f, 1.0f, {}}, {1.5f, 1.0f, {}}, {1.125f, 0.75f, change.apply}, {1.5f, 0.75f, {}}});
  }
}

// Installs cells by hand, with arrays sized as the data preparation sizes them.
std::function<void()> cellsOf(std::vector<std::vector<cv::Point2f>> cells,
                              std::vector<cv::Point2f> sites) {
  return [cells, sites] {
    const int64_t corners = installCells(cells, sites);
    for (int k = 0; k < 36; ++k) g_vertex_normal_data[9 * corners + k] = 0.5f;
    for (std::size_t i = 0; i < sites.size(); ++i) {
      altitudes[sites[i]] = 0.01f * static_cast<float>(i + 1);
      infos2[sites[i]] = 0.3f + 0.01f * static_cast<float>(i);
    }
  };
}

// A cell of n corners around `site`, counter-clockwise, each corner with a sum.
std::vector<cv::Point2f> ring(cv::Point2f site, int n, float radius) {
  std::vector<cv::Point2f> corners;
  for (int k = 0; k < n; ++k) {
    const double angle = 6.283185307179586 * k / n;
    const cv::Point2f p(site.x + radius * static_cast<float>(std::cos(angle)),
                        site.y + radius * static_cast<float>(std::sin(angle)));
    corners.push_back(p);
    altitudes[p] = 0.003f * static_cast<float>(k % 7);
  }
  return corners;
}

TEST(RebuildEquivalence, HandMadeCells) {
  struct Scene {
    const char* what;
    std::function<void()> setUp;
    bool nanInputs;
  };
  const cv::Point2f s1(500, 500), s2(200, 300), s3(700, 650);
  const Scene scenes[] = {
      {"no cells", cellsOf({}, {}), false},
      {"cells of every corner count from 0 to 9, and larger ones",
       [=] {
         std::vector<std::vector<cv::Point2f>> cells;
         std::vector<cv::Point2f> sites;
         for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 59, 60, 61, 64, 65, 130}) {
           const cv::Point2f site(100.0f + 5.0f * static_cast<float>(n), 400.0f);
           cells.push_back(ring(site, n, 3.0f));
           sites.push_back(site);
         }
         cellsOf(cells, sites)();
       },
       false},
      {"a site and a corner without entries",
       [=] {
         cellsOf({{{510, 500}, {500, 510}, {490, 495}}, {{210, 300}, {200, 310}}}, {s1, s2})();
         altitudes.erase(s2);
         infos2.erase(s1);
       },
       false},
      {"a corner at its own site and a corner shared by two cells",
       [=] {
         cellsOf({{{600, 500}, s1, {500, 400}}, {{600, 500}, {650, 700}, {700, 600}}}, {s1, s3})();
         altitudes[cv::Point2f(600, 500)] = 0.2f;
       },
       false},
      {"a signed zero key",
       [=] {
         cellsOf({{{0.0f, 10}, {10, 10}, {10, 0.0f}}}, {cv::Point2f(5, 5)})();
         altitudes[cv::Point2f(-0.0f, 10)] = 0.4f;
       },
       false},
      {"0 and -0 corners without entries: the entry takes the key first looked up",
       // In one cell the last corner is looked up before the middle ones (as
       // the third vertex of triangle 0); across cells, the earlier cell's.
       cellsOf({{{10, 10}, {0.0f, 10}, {-0.0f, 10}}, {{-0.0f, 20}, {5, 25}}, {{0.0f, 20}, {7, 27}}},
               {cv::Point2f(5, 5), cv::Point2f(3, 22), cv::Point2f(4, 24)}),
       false},
      {"NaN values: a site height, a corner sum, a colour",
       [=] {
         const cv::Point2f a(600, 500), b(500, 600), c(400, 500);
         cellsOf({{a, b, c}, {{210, 300}, {200, 310}, {190, 290}}, {{710, 650}, {700, 660}}},
                 {s1, s2, s3})();
         altitudes[s1] = nan;
         altitudes[cv::Point2f(200, 310)] = nan;
         infos2[s3] = nan;
       },
       true},
  };
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.what);
    expectSameOutcome(scene.setUp, Made::byHand, scaleSequence(), scene.nanInputs);
  }
}

}  // namespace
