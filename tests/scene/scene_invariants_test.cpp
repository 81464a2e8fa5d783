// Guards the invariants of a prepared scene and of its mesh over every data
// set at hand: the fixtures, the shipped files and synthetic sets of growing
// size, the mesh at the start-up scales and after a few key presses. Then
// checks that the checker itself names each kind of broken invariant.
#include "support/scene_invariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "support/scene_test.h"
#include "support/synthetic_data.h"

namespace {

using SceneInvariants = SceneTest;

// Prepares the scene from `folder` and checks it, then its mesh at the
// start-up scales and at scales that two Up and one Left press give.
void expectInvariantsOf(const std::string& folder) {
  readDataIn(folder);
  ASSERT_EQ(brokenSceneInvariant(), "");
  updateRepr(1.0f, 1.0f);
  EXPECT_EQ(brokenMeshInvariant(), "");
  updateRepr(2.25f, 0.75f);
  EXPECT_EQ(brokenMeshInvariant(), "");
}

TEST_F(SceneInvariants, FixturesAndShippedData) {
  for (const std::string& folder :
       {std::string(RELIEF_FIXTURES) + "/alps", std::string(RELIEF_FIXTURES) + "/towns-2000",
        std::string(RELIEF_DATA)}) {
    SCOPED_TRACE(folder);
    resetSceneState();
    expectInvariantsOf(folder);
  }
}

TEST_F(SceneInvariants, SyntheticSetsOfGrowingSize) {
  struct Size {
    int towns, seed;
  };
  for (const Size size : {Size{200, 1}, Size{2000, 2}, Size{20000, 5}}) {
    SCOPED_TRACE(size.towns);
    resetSceneState();
    expectInvariantsOf(makeSyntheticSet(size.towns, size.seed).folder);
  }
}

TEST_F(SceneInvariants, CheckerNamesEachBrokenInvariant) {
  struct Fault {
    const char* what;
    bool inMesh;                  // broken after updateRepr, else after readData
    std::function<void()> plant;  // breaks the prepared scene or its mesh
    const char* named;            // part of the description
  };
  const std::vector<Fault> faults = {
      {"a cell without its site", false, [] { centers.pop_back(); }, "facets but"},
      {"a site outside the square", false, [] { centers[1].x = 950.0f; }, "outside 80..900"},
      {"two cells with one site", false, [] { centers[2] = centers[1]; }, "is the site of cell 1"},
      {"a corner sum one float off", false,
       [] {
         float& sum = altitudes[facets[1][0]];
         sum = std::nextafter(sum, 1e9f);
       },
       "sum to"},
      {"arrays sized for one corner less", false, [] { sss -= 36; }, "sss is"},
      // The floats below are those of the first triangle: three vertices of
      // three floats each.
      {"a normal not normalised", true,
       [] {
         for (int f = 0; f < 9; ++f) g_vertex_normal_data[f] *= 2.0f;
       },
       "neither a unit vector nor all NaN"},
      {"one vertex with another normal", true, [] { g_vertex_normal_data[8] = 2.0f; },
       "different normals"},
      {"a corner tint off its steps", true, [] { g_vertex_color_data[3] += 1.0f / 1024.0f; },
       "corner tint"},
      {"the two corner tints of a triangle differ", true,
       [] { g_vertex_color_data[6] = g_vertex_color_data[3] == 0.5f ? 0.75f : 0.5f; },
       "differs from the cell's first"},
      {"a site colour not grey", true, [] { g_vertex_color_data[1] += 0.25f; }, "not grey"},
      {"corners j and j - 1 swapped", true,
       [] { std::swap(g_vertex_buffer_data[3], g_vertex_buffer_data[6]); }, "corner j - 1"},
      {"a sea normal not up", true, [] { g_vertex_normal_data[sss / 4 - 1] = 0.0f; },
       "sea quad triangle 3"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    resetSceneState();
    readDataIn(std::string(RELIEF_FIXTURES) + "/alps");
    if (f.inMesh) updateRepr(1.0f, 1.0f);
    ASSERT_EQ(f.inMesh ? brokenMeshInvariant() : brokenSceneInvariant(), "");
    f.plant();
    const std::string found = f.inMesh ? brokenMeshInvariant() : brokenSceneInvariant();
    EXPECT_NE(found.find(f.named), std::string::npos) << found;
  }
}

}  // namespace
