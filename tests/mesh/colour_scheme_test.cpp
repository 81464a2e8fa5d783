// Guards the colour schemes: the colour-blind-safe ramp's lightness rises with
// the height all the way, the sea's blue darkens with depth, the land ramp's
// top is picked from the towns' heights, the C key's cycle reaches every scheme,
// the population scheme keeps the colours of before (its corners' tint, or
// without tint the site's grey), and by height each vertex has its own colour.
#include "mesh/colour_scheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// CIE L* of an sRGB colour (D65), 0 for black and 100 for white.
double lightness(const glm::vec3& srgb) {
  auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear(srgb.r) + 0.7152 * linear(srgb.g) + 0.0722 * linear(srgb.b);
  const double f = y > 216.0 / 24389.0 ? std::cbrt(y) : (24389.0 / 27.0 * y + 16.0) / 116.0;
  return 116.0 * f - 16.0;
}

// A mesh of cells at the given heights, without corners.
CellMesh cellsAt(const std::vector<float>& heights) {
  MeshInputs inputs;
  for (float h : heights) inputs.cells.push_back({0.0f, 0.0f, h, 0.5f, {0.5f, 0.5f}, 0});
  inputs.facetCount = heights.size();
  return CellMesh(inputs);
}

TEST(ColourScheme, CividisLightnessRisesWithHeightAllTheWay) {
  const HeightRange range{0.1f, -0.25f};
  double last = -1.0;
  for (int k = 0; k <= 1000; ++k) {
    const float height = range.top * static_cast<float>(k) / 1000.0f;
    const double l = lightness(rampColour(ColourScheme::cividis, range, height));
    EXPECT_GE(l, last) << "at height " << height;
    last = l;
  }
  EXPECT_GT(lightness(rampColour(ColourScheme::cividis, range, range.top)) -
                lightness(rampColour(ColourScheme::cividis, range, 0.0f)),
            60.0)
      << "from dark to light";
}

TEST(ColourScheme, TerrainRunsFromGreenToWhiteAndTheSeaDarkensWithDepth) {
  const HeightRange range{0.1f, -0.25f};
  const glm::vec3 low = rampColour(ColourScheme::terrain, range, 0.001f);
  EXPECT_GT(low.g, low.r);
  EXPECT_GT(low.g, low.b);
  const glm::vec3 mountain = rampColour(ColourScheme::terrain, range, 0.06f);
  EXPECT_GT(mountain.r, mountain.g);
  EXPECT_GT(mountain.g, mountain.b);
  for (float above : {range.top, 2 * range.top}) {
    EXPECT_EQ(rampColour(ColourScheme::terrain, range, above), glm::vec3(1.0f)) << above;
  }
  double last = 101.0;
  for (int k = 1; k <= 100; ++k) {
    const glm::vec3 sea = rampColour(ColourScheme::terrain, range, range.bottom * k / 100.0f);
    EXPECT_GT(sea.b, sea.r);
    EXPECT_GT(sea.b, sea.g);
    EXPECT_LT(lightness(sea), last) << "at depth " << k;
    last = lightness(sea);
  }
}

TEST(ColourScheme, TheLandRampsTopIsWhereTheHighestTownsBegin) {
  struct Case {
    const char* what;
    std::vector<float> heights;
    HeightRange expected;
  };
  std::vector<float> thousand;
  for (int k = 1; k <= 1000; ++k) thousand.push_back(k * 0.0001f);
  thousand.push_back(-0.25f);
  const Case cases[] = {
      {"a thousand towns: the 995th", thousand, {995 * 0.0001f, -0.25f}},
      {"one town", {0.02f}, {0.02f, 0.0f}},
      {"no land: 2000 m", {-0.25f, -0.1f}, {0.1f, -0.25f}},
  };
  for (const Case& c : cases) {
    const HeightRange range = heightRange(cellsAt(c.heights));
    EXPECT_EQ(range.top, c.expected.top) << c.what;
    EXPECT_EQ(range.bottom, c.expected.bottom) << c.what;
  }
}

TEST(ColourScheme, CReachesEverySchemeAndComesBack) {
  std::set<ColourScheme> seen;
  ColourScheme scheme = ColourScheme::population;
  for (std::size_t k = 0; k < std::size(colourSchemes); ++k) {
    seen.insert(scheme);
    ColourScheme named;
    ASSERT_TRUE(schemeNamed(schemeName(scheme), named));
    EXPECT_EQ(named, scheme);
    scheme = nextScheme(scheme);
  }
  EXPECT_EQ(seen.size(), std::size(colourSchemes));
  EXPECT_EQ(scheme, ColourScheme::population);
  ColourScheme untouched = ColourScheme::cividis;
  EXPECT_FALSE(schemeNamed("Terrain", untouched));
  EXPECT_EQ(untouched, ColourScheme::cividis);
}

// The site's and corner 0's colours of the one cell of `mesh` in `colouring`.
std::pair<glm::vec3, glm::vec3> cellColours(const CellMesh& mesh, MeshColouring colouring) {
  std::pair<glm::vec3, glm::vec3> colours;
  withVertexColours(mesh, colouring, 2.0f, [&](const auto& vertexColours) {
    const auto cell = vertexColours.cell(mesh.cells()[0]);
    colours = {vec3Of(cell.site()), vec3Of(cell.corner(0))};
  });
  return colours;
}

TEST(ColourScheme, EachVertexTakesItsSchemesColour) {
  MeshInputs inputs;
  inputs.cells.push_back({0.0f, 0.0f, 0.01f, 0.25f, {0.625f, 0.75f}, 1});
  inputs.corners.push_back({0.0f, 0.0f, 0.03f});
  inputs.cellCorners.push_back(0);
  inputs.facetCount = 1;
  const CellMesh mesh(inputs);
  const HeightRange range = heightRange(mesh);
  // By height each vertex takes the ramp at its own height, the corner
  // shaded by the tint.
  const glm::vec3 siteRamp = rampColour(ColourScheme::terrain, range, 0.01f);
  const glm::vec3 cornerRamp = rampColour(ColourScheme::terrain, range, cornerHeight(1.0f, 0.03f));
  struct Case {
    MeshColouring colouring;
    glm::vec3 site, corner;
  };
  const Case cases[] = {
      {{ColourScheme::population, true}, glm::vec3(0.5f), glm::vec3(0.625f, 0.75f, 0.5f)},
      {{ColourScheme::population, false}, glm::vec3(0.5f), glm::vec3(0.5f)},
      {{ColourScheme::terrain, true}, siteRamp, cornerRamp * tintShade(mesh.cells()[0].tint)},
      {{ColourScheme::terrain, false}, siteRamp, cornerRamp},
  };
  for (const Case& c : cases) {
    const auto [site, corner] = cellColours(mesh, c.colouring);
    SCOPED_TRACE(testing::Message()
                 << schemeName(c.colouring.scheme) << " tint " << c.colouring.tint);
    EXPECT_EQ(site, c.site);
    EXPECT_EQ(corner, c.corner);
  }
}

}  // namespace
