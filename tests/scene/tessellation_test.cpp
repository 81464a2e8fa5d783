// Guards the tessellation stretch: one cell per distinct site in insertion
// order with its site exactly as inserted, every corner holding the float sum
// of the altitudes of the cells that list it (three in general position, one
// or two on the rim), the corner count in `sss`, and the three arrays.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"
#include "support/scene_test_support.h"

namespace {

class Tessellation : public SceneTest {
 protected:
  // Inserts `sites` (the first one without map entries, like the seed point)
  // and returns what was printed.
  std::string build(const std::vector<cv::Point2f>& sites) {
    cv::Subdiv2D subdiv(cv::Rect(0, 0, 1000, 1000));
    const std::string out = captureStdout([&] { buildTessellation(subdiv, sites, {}); });
    std::vector<cv::Vec4f> edges;
    subdiv.getEdgeList(edges);
    EXPECT_TRUE(edges.empty()) << "the subdivision is left empty";
    return out;
  }
};

// A jittered grid: general position, inner corners shared by three cells.
std::vector<cv::Point2f> scatteredSites(int side) {
  std::vector<cv::Point2f> sites;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const float jitterX = static_cast<float>((i * 7919 + j * 104729) % 97) / 97.0f;
      const float jitterY = static_cast<float>((i * 6271 + j * 7331) % 89) / 89.0f;
      sites.push_back(cv::Point2f(120.0f + 700.0f * (i + jitterX * 0.8f) / side,
                                  120.0f + 700.0f * (j + jitterY * 0.8f) / side));
    }
  }
  return sites;
}

TEST_F(Tessellation, CellsCornersAndSizesOverAScatteredSet) {
  std::vector<cv::Point2f> sites = {cv::Point2f(90, 95)};  // the seed: no entries
  for (const cv::Point2f& p : scatteredSites(9)) {
    sites.push_back(p);
    altitudes[p] = 0.001f * static_cast<float>(sites.size());
  }
  const std::size_t entriesBefore = altitudes.size();
  const std::string out = build(sites);

  ASSERT_EQ(facets.size(), sites.size()) << "one cell per distinct site";
  ASSERT_EQ(centers.size(), sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i) {
    EXPECT_EQ(centers[i], sites[i]) << "cells come in insertion order, sites exactly as inserted";
  }

  // Each corner's value is the cell-order float sum of the altitudes of the
  // sites of the cells that list it.
  std::map<cv::Point2f, float> sums;
  std::map<cv::Point2f, int> listedBy;
  int64_t corners = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const float site = i == 0 ? 0.0f : 0.001f * static_cast<float>(i + 1);
    for (const cv::Point2f& c : facets[i]) {
      sums[c] = sums[c] + site;
      ++listedBy[c];
      ++corners;
    }
  }
  int inner = 0, rim = 0;
  for (const auto& [corner, sum] : sums) {
    EXPECT_EQ(bitsOf(altitudes[corner]), bitsOf(sum));
    inner += listedBy[corner] == 3;
    rim += listedBy[corner] < 3;
  }
  EXPECT_GT(inner, 0) << "the fixture must have corners inside";
  EXPECT_GT(rim, 0) << "and corners on the rim";
  EXPECT_EQ(altitudes.size(), entriesBefore + sums.size() + 1) << "corners, plus the seed's 0";
  EXPECT_EQ(altitudes[sites[0]], 0.0f);

  EXPECT_EQ(sss, 36 * corners + 144);
  EXPECT_EQ(out,
            "  facets&centers list: 82 % 82\nallocate arrays  => " + std::to_string(sss) + "\n");
  ASSERT_NE(g_vertex_buffer_data, nullptr);
  ASSERT_NE(g_vertex_color_data, nullptr);
  ASSERT_NE(g_vertex_normal_data, nullptr);
  const float* seaNormals = g_vertex_normal_data + sss / 4 - 36;
  for (int v = 0; v < 12; ++v) {
    EXPECT_EQ(seaNormals[3 * v], 0.0f);
    EXPECT_EQ(seaNormals[3 * v + 1], 0.0f);
    EXPECT_EQ(seaNormals[3 * v + 2], 1.0f) << "sea normals point up";
  }
}

TEST_F(Tessellation, InnerCornerHoldsTheSumOfItsThreeSites) {
  // Three sites around (500, 500) and a ring far out that closes their cells.
  const std::vector<cv::Point2f> sites = {{150, 150}, {500, 420}, {430, 560}, {570, 560},
                                          {850, 150}, {850, 850}, {150, 850}};
  altitudes[sites[1]] = 0.125f;
  altitudes[sites[2]] = 0.25f;
  altitudes[sites[3]] = 0.0625f;
  build(sites);
  // The corner shared by cells 1, 2 and 3.
  bool found = false;
  for (const cv::Point2f& c : facets[1]) {
    const auto listed = [&](int k) {
      for (const cv::Point2f& d : facets[k]) {
        if (d == c) return true;
      }
      return false;
    };
    if (listed(2) && listed(3)) {
      found = true;
      EXPECT_EQ(altitudes[c], 0.125f + 0.25f + 0.0625f);
      EXPECT_NEAR(c.x, 500.0f, 1.0f);
    }
  }
  EXPECT_TRUE(found) << "cells 1, 2 and 3 share a corner";
}

TEST_F(Tessellation, SiteInsertedTwiceMakesOneCell) {
  build({{200, 200}, {600, 300}, {200, 200}, {400, 700}});
  EXPECT_EQ(facets.size(), 3u);
  EXPECT_EQ(centers.size(), 3u);
}

TEST_F(Tessellation, SubdivisionErrorBecomesAMessage) {
  try {
    build({{200, 200}, {2000, 300}});
    ADD_FAILURE() << "a site outside the square must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("the Voronoi tessellation failed: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(g_vertex_buffer_data, nullptr) << "nothing is allocated after the error";
}

}  // namespace
