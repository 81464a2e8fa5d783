// Guards the land that a fitted picture frames: only the cells whose site
// stands above the sea count, each cut where its fan crosses the sea plane and
// at the sea quad's rim, as the vertex shader's clip planes cut it; a border
// cell whose corners poke above the sea beside high towns counts for nothing.
// The corners of its hull are land points, and from every side they reach as
// far as the land does.
#include "mesh/visible_land.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One square cell around its site, corners half a side away, counter-clockwise,
// in the units of the square of side w (1000), all corners with the same sum.
CellMesh squareCell(float x, float y, float half, float height, float cornerSum) {
  MeshInputs inputs;
  inputs.facetCount = 1;
  inputs.cells.push_back({x, y, height, 1.0f, {0.8f, 0.8f}, 4});
  const float dx[4] = {-half, half, half, -half}, dy[4] = {-half, -half, half, half};
  for (uint32_t k = 0; k < 4; ++k) {
    inputs.corners.push_back({x + dx[k], y + dy[k], cornerSum});
    inputs.cellCorners.push_back(k);
  }
  return CellMesh(std::move(inputs));
}

struct Box {
  double x0, x1, y0, y1, top;
};

Box boxOf(const std::vector<glm::dvec3>& points) {
  Box box{INFINITY, -INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const glm::dvec3& p : points) {
    box = {std::min(box.x0, p.x), std::max(box.x1, p.x), std::min(box.y0, p.y),
           std::max(box.y1, p.y), std::max(box.top, p.z)};
  }
  return box;
}

TEST(VisibleLand, CellsCutAtTheSeaAndTheRim) {
  struct Case {
    const char* what;
    CellMesh mesh;
    MeshScales scales;
    bool empty;
    Box box;  // when not empty
  };
  MeshScales doubled;
  doubled.heightScale = 2.0f;
  const Case cases[] = {
      // Site at 0.1, corners at -0.3 / 3: the sea plane crosses half-way out.
      {"a coastal town",
       squareCell(500, 500, 100, 0.1f, -0.3f),
       {},
       false,
       {0.45, 0.55, 0.45, 0.55, 0.1}},
      {"the same, heights doubled: the coast stays",
       squareCell(500, 500, 100, 0.1f, -0.3f),
       doubled,
       false,
       {0.45, 0.55, 0.45, 0.55, 0.2}},
      {"a town wholly above the sea, past the rim: cut at x = 1.5",
       squareCell(1450, 500, 100, 0.2f, 0.3f),
       {},
       false,
       {1.35, 1.5, 0.4, 0.6, 0.2}},
      {"a border cell with its corners above the sea",
       squareCell(200, 800, 100, -0.25f, 0.6f),
       {},
       true,
       {}},
      {"a town at 0 m, its corners below", squareCell(500, 500, 100, 0.0f, -0.3f), {}, true, {}},
      {"a town wholly beyond the rim", squareCell(1700, 500, 100, 0.2f, 0.3f), {}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<glm::dvec3> points = visibleLandPoints(c.mesh, c.scales);
    if (c.empty) {
      EXPECT_TRUE(points.empty()) << points.size() << " points";
      continue;
    }
    ASSERT_FALSE(points.empty());
    for (const glm::dvec3& p : points) {
      EXPECT_GE(p.z, 0.0);
      EXPECT_GE(p.x, seaRimLow);
      EXPECT_LE(p.x, seaRimHigh);
    }
    const Box box = boxOf(points);
    EXPECT_NEAR(box.x0, c.box.x0, 1e-6);
    EXPECT_NEAR(box.x1, c.box.x1, 1e-6);
    EXPECT_NEAR(box.y0, c.box.y0, 1e-6);
    EXPECT_NEAR(box.y1, c.box.y1, 1e-6);
    EXPECT_NEAR(box.top, c.box.top, 1e-6);
  }
}

// A field of square cells, 7 x 5, of heights rising and falling across it,
// some below the sea, the corners of each its own.
CellMesh fieldOfCells() {
  MeshInputs inputs;
  const float dx[4] = {-40, 40, 40, -40}, dy[4] = {-40, -40, 40, 40};
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 5; ++j) {
      const float x = 200.0f + 100.0f * i, y = 300.0f + 100.0f * j;
      const float height = 0.1f * std::sin(1.3f * i + 0.7f * j) + 0.03f;
      inputs.cells.push_back({x, y, height, 1.0f, {0.8f, 0.8f}, 4});
      for (int k = 0; k < 4; ++k) {
        inputs.cellCorners.push_back(static_cast<uint32_t>(inputs.corners.size()));
        inputs.corners.push_back({x + dx[k], y + dy[k], 3 * height - 0.2f});
      }
    }
  }
  inputs.facetCount = inputs.cells.size();
  return CellMesh(std::move(inputs));
}

TEST(VisibleLand, TheHullsCornersReachAsFarAsTheLandFromEverySide) {
  const CellMesh mesh = fieldOfCells();
  const std::vector<glm::dvec3> points = visibleLandPoints(mesh, {});
  const std::vector<glm::dvec3> hull = visibleLandHull(mesh, {});
  ASSERT_GT(points.size(), 100u);
  ASSERT_GE(hull.size(), 4u);
  EXPECT_LT(hull.size(), points.size() / 4) << "the hull keeps few of the points";
  for (const glm::dvec3& corner : hull) {
    EXPECT_NE(std::find(points.begin(), points.end(), corner), points.end())
        << "a corner is one of the land's points, unrounded";
  }
  // Directions spread over the sphere (a Fibonacci spiral).
  for (int k = 0; k < 300; ++k) {
    const double z = 1 - (k + 0.5) / 150.0, r = std::sqrt(1 - z * z), a = 2.39996323 * k;
    const glm::dvec3 d(r * std::cos(a), r * std::sin(a), z);
    double far = -INFINITY, hullFar = -INFINITY;
    for (const glm::dvec3& p : points) far = std::max(far, glm::dot(d, p));
    for (const glm::dvec3& p : hull) hullFar = std::max(hullFar, glm::dot(d, p));
    EXPECT_NEAR(hullFar, far, 1e-12) << "direction " << k;
  }
  EXPECT_TRUE(visibleLandHull(squareCell(500, 500, 100, 0.0f, -0.3f), {}).empty())
      << "no land, no hull";
}

TEST(VisibleLand, TheRimIsTheSeaQuads) {
  for (const Triangle& t : CellMesh::sea.positions) {
    for (const glm::vec3& corner : t.corner) {
      EXPECT_GE(corner.x, seaRimLow);
      EXPECT_LE(corner.x, seaRimHigh);
      EXPECT_TRUE(corner.x == seaRimLow || corner.x == seaRimHigh || corner.x == 0.5f);
    }
  }
}

}  // namespace
