// Guards the land solid: closed, oriented, manifold, free of collapsed facets
// and of self-intersections (the exact check on CGAL) on the shipped data, the fixtures, a
// synthetic set and hand-made cells built to hit the hard places (vertices exactly on the sea
// plane, holes, pinches where land touches land at one point, crossings a hair from a corner,
// corners closer than float resolution, land beyond the square); its volume and its number of parts
// against a plain clip of the viewer's triangles computed here.
#include "mesh/land_solid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/exact_solid_check.h"
#include "support/scene_test.h"
#include "support/scene_test_support.h"
#include "support/solid_invariants.h"
#include "support/synthetic_data.h"

namespace {

// ---------------------------------------------------------------------------
// The reference: each facet triangle of the position array clipped on its own
// against the sea plane and the unit square, in double precision, without any
// of the solid's vertex sharing.

struct P3 {
  double x, y, z;
};

using Poly = std::vector<P3>;

// Keeps the part of `in` where f >= 0.
Poly clipPoly(const Poly& in, const std::function<double(const P3&)>& f) {
  Poly out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const P3& a = in[i];
    const P3& b = in[(i + 1) % in.size()];
    const double fa = f(a), fb = f(b);
    if (fa >= 0) out.push_back(a);
    if ((fa > 0 && fb < 0) || (fa < 0 && fb > 0)) {
      const double t = fa / (fa - fb);
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
    }
  }
  return out;
}

std::vector<std::function<double(const P3&)>> halfSpaces(double sea) {
  return {[sea](const P3& p) { return p.z - sea; }, [](const P3& p) { return p.x; },
          [](const P3& p) { return 1.0 - p.x; }, [](const P3& p) { return p.y; },
          [](const P3& p) { return 1.0 - p.y; }};
}

struct Box {
  double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
  void widen(const Box& b) {
    xMin = std::min(xMin, b.xMin), xMax = std::max(xMax, b.xMax);
    yMin = std::min(yMin, b.yMin), yMax = std::max(yMax, b.yMax);
  }
  double extent() const { return std::max(xMax - xMin, yMax - yMin); }
};

// The land above the sea plane within the square: its regions (pieces joined
// across edges that carry land).
struct Reference {
  double area = 0;        // in the map's units squared
  double above = 0;       // the integral of (z - sea) over it
  double plateAbove = 0;  // the same over every piece
  Box box;                // of the regions counted
  std::size_t regions = 0;
};

uint64_t bitsKey(float x, float y) {
  uint32_t a, b;
  std::memcpy(&a, &x, 4);
  std::memcpy(&b, &y, 4);
  return (uint64_t(a) << 32) | b;
}

// Pieces join across an edge whose land part is at least `join` long, the
// smallest feature a solid keeps.
Reference referenceLand(float sea, double join) {
  struct Piece {
    double area, above;
    Box box;
  };
  std::vector<Piece> pieces;
  std::vector<uint32_t> parent;
  std::function<uint32_t(uint32_t)> find = [&](uint32_t i) {
    return parent[i] == i ? i : parent[i] = find(parent[i]);
  };
  std::map<std::pair<uint64_t, uint64_t>, uint32_t> edgeOwner;
  const auto spaces = halfSpaces(sea);
  const int64_t count = sss / 36 - 4;
  for (int64_t t = 0; t < count; ++t) {
    const float* f = g_vertex_buffer_data + 9 * t;
    Poly poly = {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, {f[6], f[7], f[8]}};
    bool above = false;
    for (const P3& p : poly) above = above || p.z > sea;
    if (!above) continue;
    Poly land = poly;
    for (const auto& h : spaces) land = clipPoly(land, h);
    Piece piece{0, 0, {}};
    for (std::size_t i = 1; i + 1 < land.size(); ++i) {
      const P3 &a = land[0], &b = land[i], &c = land[i + 1];
      const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      piece.area += area;
      piece.above += area * ((a.z - sea) + (b.z - sea) + (c.z - sea)) / 3;
    }
    if (!(piece.area > 0)) continue;
    for (const P3& p : land) piece.box.widen({p.x, p.x, p.y, p.y});
    // Join this piece to the pieces across each edge whose land part has length.
    const uint32_t id = static_cast<uint32_t>(pieces.size());
    pieces.push_back(piece);
    parent.push_back(id);
    for (int k = 0; k < 3; ++k) {
      const P3& a = poly[k];
      const P3& b = poly[(k + 1) % 3];
      double lo = 0, hi = 1;
      for (const auto& h : spaces) {
        const double fa = h(a), fb = h(b);  // f(a + u (b - a)) >= 0
        if (fa < 0 && fb < 0) hi = -1;
        if (fa < 0 && fb >= 0) lo = std::max(lo, fa / (fa - fb));
        if (fa >= 0 && fb < 0) hi = std::min(hi, fa / (fa - fb));
      }
      if (!((hi - lo) * std::hypot(b.x - a.x, b.y - a.y) >= join)) continue;
      uint64_t ka = bitsKey(float(a.x), float(a.y)), kb = bitsKey(float(b.x), float(b.y));
      const auto key = std::make_pair(std::min(ka, kb), std::max(ka, kb));
      const auto [it, added] = edgeOwner.try_emplace(key, id);
      if (!added) parent[find(id)] = find(it->second);
    }
  }
  std::map<uint32_t, Box> regions;
  Box all;
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    regions[find(i)].widen(pieces[i].box);
    all.widen(pieces[i].box);
  }
  Reference ref;
  for (uint32_t i = 0; i < pieces.size(); ++i) {
    ref.plateAbove += pieces[i].above;
    ref.area += pieces[i].area;
    ref.above += pieces[i].above;
    ref.box.widen(pieces[i].box);
  }
  ref.regions = regions.size();
  return ref;
}

// The shortest edge of the solid as written, in millimetres.
double shortestEdge(const LandSolid& solid) {
  double shortest = HUGE_VAL;
  for (const auto& t : solid.triangles) {
    for (int k = 0; k < 3; ++k) {
      const auto &p = solid.vertices[t[k]], &q = solid.vertices[t[(k + 1) % 3]];
      shortest = std::min(
          shortest, std::hypot(double(p[0]) - q[0], double(p[1]) - q[1], double(p[2]) - q[2]));
    }
  }
  return shortest;
}

// The least distance between two vertices of the bottom, which copies every
// vertex of the top at z = 0: a sweep in x.
double closestOnTheBottom(const LandSolid& solid) {
  std::vector<std::array<float, 3>> bottom;
  for (const auto& v : solid.vertices) {
    if (v[2] == 0.0f) bottom.push_back(v);
  }
  std::sort(bottom.begin(), bottom.end());
  double least = HUGE_VAL;
  for (std::size_t i = 0; i < bottom.size(); ++i) {
    for (std::size_t k = i + 1; k < bottom.size() && bottom[k][0] - bottom[i][0] < least; ++k) {
      least = std::min(least, std::hypot(double(bottom[k][0]) - bottom[i][0],
                                         double(bottom[k][1]) - bottom[i][1]));
    }
  }
  return least;
}

// Builds the solid of the cell mesh at the height scale that updateRepr was
// last called with and checks it whole: invariants, width, volume and parts
// against the reference, which reads the arrays. Returns the solid.
LandSolid checkSolid(const LandSolidOptions& options, float heightScale = 1.0f) {
  const LandSolid solid = buildLandSolid(cellMesh(), heightScale, options);
  EXPECT_EQ(brokenSolidInvariant(solid), "");
  const ExactSolidCheck exact = checkSolidExactly(solid.vertices, solid.triangles);
  EXPECT_EQ(exact.problem(), "");
  const Reference ref = referenceLand(options.seaLevel, options.widthMm * 0x1p-22 / solid.scale);

  // The longest land extent is the asked width; the bottom at 0, the sea plane at base.
  const double extent = ref.box.extent();
  // The parts kept, as long as asked; thin parts left out may narrow the land.
  EXPECT_GE(solid.scale, options.widthMm / extent * (1 - 1e-7));
  float xMax = -HUGE_VALF, yMax = -HUGE_VALF, zMin = HUGE_VALF;
  for (const auto& v : solid.vertices) {
    xMax = std::max(xMax, v[0]), yMax = std::max(yMax, v[1]), zMin = std::min(zMin, v[2]);
  }
  // Rounding to the grid and the opening may take up to 0.1 mm off the coast
  // where it reaches the extent.
  EXPECT_LE(std::max(xMax, yMax), options.widthMm + 2e-2);
  EXPECT_GE(std::max(xMax, yMax), options.widthMm - 0.1);
  EXPECT_EQ(zMin, 0.0f);

  const double s = solid.scale;
  const double plateArea = (ref.box.xMax - ref.box.xMin) * (ref.box.yMax - ref.box.yMin);
  const double expected = options.plate
                              ? s * s * s * ref.plateAbove + options.baseMm * s * s * plateArea
                              : s * s * s * ref.above + options.baseMm * s * s * ref.area;
  // Rounding to the grid moves the coast by up to half a step, the opening
  // takes off what is thinner than the smallest feature (the shipped data's
  // islets: 0.3 % of its volume at a sea level of 0.02), and where land meets
  // land at a point the smaller fans there go.
  const double volume = solidVolume(solid);
  EXPECT_NEAR(volume / expected, 1.0, 1e-2) << "volume " << volume << " mm3, expected " << expected;
  EXPECT_NEAR(exact.volume / volume, 1.0, 1e-9) << "exact check's volume " << exact.volume;
  std::printf("  volume %.6f mm3, from the viewer's triangles %.6f mm3, relative %.2e; %zu parts\n",
              volume, expected, volume / expected - 1.0, solid.parts);

  // Parts thinner than the smallest feature are left out, no others.
  EXPECT_LE(solid.parts, options.plate ? 1 : ref.regions);
  EXPECT_GE(solid.parts, 1u);
  EXPECT_EQ(solidParts(solid), solid.parts);
  EXPECT_EQ(exact.parts, solid.parts);
  EXPECT_EQ(shortestEdge(solid) >= shortestEdgeMm, true) << shortestEdge(solid) << " mm";
  return solid;
}

// ---------------------------------------------------------------------------
// Hand-made cells: a k-by-k grid of square cells over [lo, hi] of the map
// square, corners listed counter-clockwise as the tessellation lists them.
// site(i, j) is the height of cell (i, j), corner(i, j) that of grid point (i, j)
// (the stored sum is three times it); the cell mesh is taken from them.

using HeightAt = std::function<float(int, int)>;

void installGrid(int k, double lo, double hi, const HeightAt& site, const HeightAt& corner) {
  auto at = [&](double i, double j) {
    return cv::Point2f(static_cast<float>((lo + (hi - lo) * i / k) * 1000.0),
                       static_cast<float>((lo + (hi - lo) * j / k) * 1000.0));
  };
  std::vector<std::vector<cv::Point2f>> cells;
  std::vector<cv::Point2f> sites;
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      cells.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
      sites.push_back(at(i + 0.5, j + 0.5));
    }
  }
  installCells(cells, sites);
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) altitudes[sites[j * k + i]] = site(i, j);
  }
  for (int j = 0; j <= k; ++j) {
    for (int i = 0; i <= k; ++i) altitudes[at(i, j)] = 3.0f * corner(i, j);
  }
  takeCellMesh();
}

// Corners at the mean of the cells around them, as the tessellation sums them.
HeightAt meanOfCells(int k, const HeightAt& site) {
  return [k, site](int i, int j) {
    float sum = 0;
    int n = 0;
    for (int a = i - 1; a <= i; ++a) {
      for (int b = j - 1; b <= j; ++b) {
        if (a >= 0 && b >= 0 && a < k && b < k) sum += site(a, b), ++n;
      }
    }
    return sum / static_cast<float>(n);
  };
}

class LandSolidTest : public SceneTest {};

struct GridCase {
  const char* name;
  int k;
  double lo, hi;
  HeightAt site, corner;  // corner empty: the mean of the cells around it
  std::size_t parts;
};

TEST_F(LandSolidTest, HandMadeCellsTable) {
  const float up = 0.1f, down = -0.2f;
  const std::vector<GridCase> cases = {
      {"plateau inside the square", 4, 0.2, 0.8, [=](int, int) { return up; }, {}, 1},
      {"land beyond the square on every side", 6, -0.3, 1.3, [=](int, int) { return up; }, {}, 1},
      {"land reaching one edge of the square", 4, 0.5, 1.2, [=](int, int) { return up; }, {}, 1},
      {"a site below the plane surrounded by land: a hole", 5, 0.1, 0.9,
       [=](int i, int j) { return i == 2 && j == 2 ? down : up; }, [=](int, int) { return up / 2; },
       1},
      {"a town exactly at the plane inside the land",
       5,
       0.1,
       0.9,
       [=](int i, int j) { return i == 2 && j == 2 ? 0.0f : up; },
       {},
       1},
      {"a town at the plane, corners around it alternately above and below: a pinch", 1, 0.3, 0.7,
       [=](int, int) { return 0.0f; }, [=](int i, int j) { return (i + j) % 2 ? down : up; }, 2},
      {"two islands touching at a corner exactly on the plane", 2, 0.3, 0.7,
       [=](int i, int j) { return i == j ? up : down; },
       [=](int i, int j) { return i == 1 && j == 1 ? 0.0f : (i == j ? up / 2 : down / 2); }, 2},
      {"two islands", 5, 0.1, 0.9, [=](int i, int) { return i == 0 || i == 4 ? up : down; }, {}, 2},
      {"a coast through corners exactly on the plane", 4, 0.1, 0.9,
       [=](int i, int) { return i < 2 ? up : down; },
       [=](int i, int) { return i < 2    ? up
                                : i == 2 ? 0.0f
                                         : down; }, 1},
      {"corners a hair above the plane next to sea", 3, 0.1, 0.9,
       [=](int i, int j) { return i == 1 && j == 1 ? up : down; },
       [=](int i, int j) { return (i == 1 || i == 2) && (j == 1 || j == 2) ? 1e-9f : down; }, 1},
      {"a corner a hair below the plane inside the land", 4, 0.1, 0.9, [=](int, int) { return up; },
       [=](int i, int j) { return i == 2 && j == 2 ? -1e-9f : up / 2; }, 1},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetSceneState();
    installGrid(c.k, c.lo, c.hi, c.site, c.corner ? c.corner : meanOfCells(c.k, c.site));
    updateRepr(1.0f, 1.0f);
    for (bool plate : {false, true}) {
      SCOPED_TRACE(plate ? "on a plate" : "solids of their own");
      LandSolidOptions options;
      options.plate = plate;
      const LandSolid solid = checkSolid(options);
      if (!plate) {
        EXPECT_EQ(solid.parts, c.parts);
      }
    }
  }
}

// Two cell corners 1e-7 apart (in the map's units), the ends of a short cell
// edge where four cells nearly meet at one point: closer than float millimetres
// can tell apart, they become one vertex.
TEST_F(LandSolidTest, CornersCloserThanFloatResolution) {
  for (double gap : {1e-7, 1e-5, 1e-3}) {
    SCOPED_TRACE(gap);
    resetSceneState();
    const float x0 = 300, x1 = 500, x2 = 700;
    const float e = static_cast<float>(gap * 1000.0);
    const cv::Point2f c1(x1 - e, x1), c2(x1 + e, x1);
    installCells({{{x0, x0}, {x1, x0}, c1, {x0, x1}},
                  {{x1, x0}, {x2, x0}, {x2, x1}, c2, c1},
                  {c2, {x2, x1}, {x2, x2}, {x1, x2}},
                  {{x0, x1}, c1, c2, {x1, x2}, {x0, x2}}},
                 {{400, 400}, {600, 400}, {600, 600}, {400, 600}});
    for (const auto& s : centers) altitudes[s] = 0.1f;
    for (const auto& cell : facets) {
      for (const auto& p : cell) altitudes[p] = 0.15f;
    }
    takeCellMesh();
    updateRepr(1.0f, 1.0f);
    checkSolid({});
  }
}

// Heights drawn from -0.1, 0 and 0.1 on a jittered grid: many vertices exactly on
// the plane, pinches, holes and single-vertex contacts, in every mix.
TEST_F(LandSolidTest, RandomHeightsOnAndAroundThePlane) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    resetSceneState();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(-1, 1);
    const int k = 7;
    std::vector<float> siteHeights(k * k), cornerHeights((k + 1) * (k + 1));
    for (float& h : siteHeights) h = 0.1f * static_cast<float>(level(random));
    for (float& h : cornerHeights) h = 0.1f * static_cast<float>(level(random));
    installGrid(
        k, seed % 2 ? 0.1 : -0.1, seed % 2 ? 0.9 : 1.1,
        [&](int i, int j) { return siteHeights[j * k + i]; },
        [&](int i, int j) { return cornerHeights[j * (k + 1) + i]; });
    updateRepr(1.0f, 1.0f);
    const bool anyLand =
        std::any_of(siteHeights.begin(), siteHeights.end(), [](float h) { return h > 0; }) ||
        std::any_of(cornerHeights.begin(), cornerHeights.end(), [](float h) { return h > 0; });
    if (!anyLand) continue;
    for (bool plate : {false, true}) {
      LandSolidOptions options;
      options.plate = plate;
      // A slicer melds vertices within 0.03 mm of each other (CuraEngine), which
      // tears the mesh: none stand within the 0.05 mm a slicer keeps apart.
      EXPECT_GE(closestOnTheBottom(checkSolid(options)), 0.05);
    }
  }
}

// The shipped data, the fixtures and a synthetic set, at sea level 0 and at a
// higher plane, as separate solids and on a plate: one test a data set, so that
// they run side by side.
struct DataCase {
  const char* name;
  std::function<std::string()> folder;  // made when the test runs
};

class LandSolidDataTest : public SceneTest, public testing::WithParamInterface<DataCase> {};

TEST_P(LandSolidDataTest, SolidsAtTwoSeaLevelsWithAndWithoutPlate) {
  readDataIn(GetParam().folder());
  updateRepr(1.0f, 1.0f);
  for (float sea : {0.0f, 0.02f}) {
    for (bool plate : {false, true}) {
      SCOPED_TRACE(testing::Message() << "sea " << sea << (plate ? " plate" : ""));
      LandSolidOptions options;
      options.seaLevel = sea;
      options.plate = plate;
      // A slicer melds vertices within 0.03 mm of each other (CuraEngine), which
      // tears the mesh: none stand within the 0.05 mm a slicer keeps apart.
      EXPECT_GE(closestOnTheBottom(checkSolid(options)), 0.05);
    }
  }
}

std::string singleTownInsideABorder() {
  const std::string folder = makeTempFolder();
  writeFile(folder, "villes.csv", "header\n1;Solo;800;01;0.1;0.79;100;1\n");
  std::filesystem::copy_file(std::string(RELIEF_FIXTURES) + "/alps/fra.geo.json",
                             folder + "/fra.geo.json");
  return folder;
}

INSTANTIATE_TEST_SUITE_P(
    RealDataSets, LandSolidDataTest,
    testing::Values(DataCase{"shipped", [] { return std::string(RELIEF_DATA); }},
                    DataCase{"alps", [] { return std::string(RELIEF_FIXTURES) + "/alps"; }},
                    DataCase{"towns_2000",
                             [] { return std::string(RELIEF_FIXTURES) + "/towns-2000"; }},
                    DataCase{"synthetic_20000", [] { return makeSyntheticSet(20000, 16).folder; }},
                    DataCase{"single_town_inside_a_border", singleTownInsideABorder}),
    [](const testing::TestParamInfo<DataCase>& info) { return std::string(info.param.name); });

// France: the mainland, Corsica and the islands along the coast, each a solid.
TEST_F(LandSolidTest, ShippedDataHasMainlandCorsicaAndIslands) {
  readDataIn(RELIEF_DATA);
  updateRepr(1.0f, 1.0f);
  const LandSolid solid = buildLandSolid(cellMesh(), 1.0f, {});
  const Reference ref = referenceLand(0.0f, 150 * 0x1p-22 / solid.scale);
  EXPECT_LE(solid.parts, ref.regions);
  EXPECT_GE(solid.parts, 2u);
  std::printf("  shipped data: %zu parts, %zu facets\n", solid.parts, solid.triangles.size());
}

// A town exactly at the sea plane: the plane moved to its height.
TEST_F(LandSolidTest, TownExactlyAtASeaLevelOfItsOwn) {
  readDataIn(std::string(RELIEF_FIXTURES) + "/alps");
  updateRepr(1.0f, 1.0f);
  float highest = 0;
  for (const cv::Point2f& site : centers) highest = std::max(highest, altitudes[site]);
  for (std::size_t i = 0; i < centers.size(); ++i) {
    const float h = altitudes[centers[i]];
    if (!(h > 0)) continue;
    SCOPED_TRACE(testing::Message() << "sea level at the height of site " << i << ": " << h);
    LandSolidOptions options;
    options.seaLevel = h;
    if (h == highest) {
      EXPECT_THROW(buildLandSolid(cellMesh(), 1.0f, options), std::runtime_error)
          << "nothing above the highest";
    } else {
      checkSolid(options);
    }
  }
}

// Heights scaled down to the least the keys reach: flat land, still a solid
// of the base's thickness wherever the land is.
TEST_F(LandSolidTest, FlatLandIsASlabOfTheBaseThickness) {
  readDataIn(std::string(RELIEF_FIXTURES) + "/towns-2000");
  updateRepr(0x1p-32f, 1.0f);
  LandSolidOptions options;
  options.baseMm = 3.0;
  const LandSolid solid = checkSolid(options, 0x1p-32f);
  for (const auto& v : solid.vertices) {
    EXPECT_TRUE(v[2] == 0.0f || std::fabs(v[2] - 3.0f) < 1e-5f) << v[2];
  }
}

TEST_F(LandSolidTest, NoLandAboveThePlaneIsAnError) {
  installGrid(
      3, 0.2, 0.8, [](int, int) { return -0.25f; }, [](int, int) { return 0.0f; });
  updateRepr(1.0f, 1.0f);
  try {
    buildLandSolid(cellMesh(), 1.0f, {});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "no land above the sea plane at height 0: every town is at or below it; try "
                 "--plate, or --up to raise the land");
  }
}

// An island of four cells by ten and a strip along a row of corners a hair
// above the plane, about 0.3 mm wide at 150 mm: the strip is left out at the
// default smallest feature (0.4 mm) and kept at 0.01 mm. Alone, scaled to
// 150 mm, it is 0.37 mm wide between corners and 0.74 mm at them: at 0.4 mm
// its necks go and what is left is a sound solid, and at 1 mm it is refused.
TEST_F(LandSolidTest, ThinPartsAreLeftOut) {
  const float up = 0.1f, down = -0.1f, hair = 0.001f;
  auto corner = [&](bool island) {
    return [=](int i, int j) {
      if (island && i < 4) return up;
      if (island && i == 4) return 0.0f;
      return j == 8 && i >= 6 ? hair : down;
    };
  };
  for (bool island : {true, false}) {
    SCOPED_TRACE(island ? "island and strip" : "the strip alone");
    resetSceneState();
    installGrid(
        10, 0.1, 0.9, [&](int i, int) { return island && i < 4 ? up : down; }, corner(island));
    updateRepr(1.0f, 1.0f);
    if (island) {
      EXPECT_EQ(checkSolid({}).parts, 1u);
      LandSolidOptions fine;
      fine.minFeatureMm = 0.01;
      EXPECT_EQ(checkSolid(fine).parts, 2u);
    } else {
      const LandSolid left = buildLandSolid(cellMesh(), 1.0f, {});
      EXPECT_EQ(brokenSolidInvariant(left), "");
      EXPECT_EQ(checkSolidExactly(left.vertices, left.triangles).problem(), "");
      LandSolidOptions coarse;
      coarse.minFeatureMm = 1.0;
      try {
        buildLandSolid(cellMesh(), 1.0f, coarse);
        ADD_FAILURE() << "no error";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "no land above the sea plane at height 0 thicker than 1 mm at 150 mm wide; "
                     "try --plate, or --up to raise the land");
      }
    }
  }
}

// The same strip, now a spit of the island, joined to it at a corner of its
// coast: thinner than a nozzle, it goes at 0.4 mm although the part it
// belongs to is thick (the island ends at x = 60 mm, the spit at 150 mm),
// and stays at 0.01 mm.
TEST_F(LandSolidTest, ThinSpitOfAThickPartGoes) {
  const float up = 0.1f, down = -0.1f, hair = 0.001f;
  installGrid(
      10, 0.1, 0.9, [&](int i, int) { return i < 4 ? up : down; },
      [&](int i, int j) {
        if (j == 8 && i >= 4) return hair;
        return i < 4 ? up : i == 4 ? 0.0f : down;
      });
  updateRepr(1.0f, 1.0f);
  auto reach = [](const LandSolid& solid) {
    float xMax = 0;
    for (const auto& v : solid.vertices) xMax = std::max(xMax, v[0]);
    return xMax;
  };
  const LandSolid nozzle = checkSolid({});
  EXPECT_EQ(nozzle.parts, 1u);
  EXPECT_LT(reach(nozzle), 61.0f);
  LandSolidOptions fine;
  fine.minFeatureMm = 0.01;
  const LandSolid kept = checkSolid(fine);
  EXPECT_EQ(kept.parts, 1u);
  EXPECT_GT(reach(kept), 149.0f);
}

// A needle: one town far above its neighbours, its fan rising 8.4 mm a
// millimetre along its spokes at 150 mm, so that its sections are narrower
// than 0.4 mm for 1.7 mm below its tip. The top is cut flat lower, where a
// disc of the smallest feature fits in its sections: the facets at the
// highest level hold such a disc. With no smallest feature the needle keeps
// its tip.
TEST_F(LandSolidTest, NeedleIsCutFlatWhereADiscOfTheSmallestFeatureFits) {
  installGrid(
      5, 0.2, 0.8, [](int i, int j) { return i == 2 && j == 2 ? 1.0f : 0.05f; },
      meanOfCells(5, [](int i, int j) { return i == 2 && j == 2 ? 1.0f : 0.05f; }));
  updateRepr(1.0f, 1.0f);
  const double tip = 2.0 + 1.0 * 150 / 0.6;  // the base, then the needle's height at 150 mm

  LandSolidOptions sharp;
  sharp.minFeatureMm = 0;
  float highest = 0;
  const LandSolid needle = checkSolid(sharp);
  for (const auto& v : needle.vertices) highest = std::max(highest, v[2]);
  EXPECT_NEAR(highest, tip, 1e-3);

  const LandSolid solid = checkSolid({});
  float top = 0;
  for (const auto& v : solid.vertices) top = std::max(top, v[2]);
  EXPECT_LT(top, tip - 1.7);
  // The facets with all three corners at the top, and a disc of radius 0.2 mm
  // in them: its centre searched near the mean of the top's corners.
  std::vector<std::array<std::array<double, 2>, 3>> flat;
  double cx = 0, cy = 0;
  int n = 0;
  for (const auto& t : solid.triangles) {
    const auto &a = solid.vertices[t[0]], &b = solid.vertices[t[1]], &c = solid.vertices[t[2]];
    if (a[2] != top || b[2] != top || c[2] != top) continue;
    flat.push_back({{{a[0], a[1]}, {b[0], b[1]}, {c[0], c[1]}}});
    cx += a[0] + b[0] + c[0], cy += a[1] + b[1] + c[1], n += 3;
  }
  ASSERT_GT(n, 0);
  auto covered = [&](double x, double y) {
    for (const auto& f : flat) {
      auto side = [&](int i) {
        const auto &p = f[i], &q = f[(i + 1) % 3];
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
      };
      if (side(0) >= 0 && side(1) >= 0 && side(2) >= 0) return true;
    }
    return false;
  };
  bool holds = false;
  for (double dx = -0.1; dx <= 0.1 && !holds; dx += 0.01) {
    for (double dy = -0.1; dy <= 0.1 && !holds; dy += 0.01) {
      holds = true;
      for (int k = 0; k < 64 && holds; ++k) {
        holds = covered(cx / n + dx + 0.2 * std::cos(k * M_PI / 32),
                        cy / n + dy + 0.2 * std::sin(k * M_PI / 32));
      }
    }
  }
  EXPECT_TRUE(holds) << "no disc of 0.4 mm in the flat top at " << top << " mm";

  // The cut takes off what stood above its level, the tip of the fan's
  // square pyramid (30 mm wide, 178.125 mm from its tip to its corners),
  // and little else: the opening rounds the land's four corners (0.5 mm3
  // at most, 14.5 mm high).
  const double above = 900.0 / 3 * 178.125 * std::pow((tip - top) / 178.125, 3);
  EXPECT_NEAR(solidVolume(needle) - solidVolume(solid), above, 0.5)
      << "the volume above the cut: " << above << " mm3";
}

}  // namespace
