// Guards the bounding box that both readers widen: it starts from the first
// site, so land wholly west of 0 or south of the equator fills the square as
// land east and north of it does, and an empty town table hands the border
// reader a box that the border positions alone then span.
#include "scene/data_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "support/scene_invariants.h"
#include "support/scene_test.h"

namespace {

using DataPreparation = SceneTest;

// The alps fixture's towns (lon, lat in radians) and border ring (degrees).
struct Town {
  const char* row;  // the fields before the longitude
  float lon, lat;
  const char* tail;  // population and divisor
};
const Town alpsTowns[] = {
    {"69123;Lyon;170;69", 0.0841f, 0.7987f, "500000;5000"},
    {"38185;Grenoble;210;38", 0.1004f, 0.7871f, "150000;5000"},
    {"74056;Chamonix;1035;74", 0.1196f, 0.8027f, "9000;5000"},
    {"26362;Valence;126;26", 0.0854f, 0.7743f, "60000;5000"},
    {"74010;Annecy;448;74", 0.1072f, 0.7967f, "120000;5000"},
    {"05061;Briancon;1326;05", 0.1143f, 0.7784f, "11000;5000"},
};
const float alpsRing[][2] = {
    {4.5f, 44.0f}, {7.5f, 44.0f}, {7.5f, 46.5f}, {4.5f, 46.5f}, {4.5f, 44.0f}};

// The alps fixture with every longitude times `east` and every latitude times
// `north` (1 or -1), written into a fresh folder.
std::string mirroredAlps(int east, int north) {
  std::string towns = "id;name;altitude;dept;lon;lat;population;scale\n";
  char text[160];
  for (const Town& t : alpsTowns) {
    std::snprintf(text, sizeof text, "%s;%.4f;%.4f;%s\n", t.row, east * t.lon, north * t.lat,
                  t.tail);
    towns += text;
  }
  std::string ring;
  for (const auto& p : alpsRing) {
    std::snprintf(text, sizeof text, "%s[%.1f,%.1f]", ring.empty() ? "" : ",", east * p[0],
                  north * p[1]);
    ring += text;
  }
  const std::string folder = makeTempFolder();
  writeFile(folder, "villes.csv", towns);
  writeFile(folder, "fra.geo.json",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
            "{},\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":[[[" +
                ring + "]]]}}]}\n");
  return folder;
}

TEST_F(DataPreparation, LandInEveryQuadrantSpansTheSquare) {
  struct Case {
    const char* what;
    int east, north;
    std::string townBox, borderBox;  // the readers' two box lines, without the counts
  };
  const Case cases[] = {
      {"north-east (the fixture as it is)", 1, 1, "  lons:0.0841...0.1196\n  lats:0.7743...0.8027",
       "  lons:0.0785398...0.1309 among 11 / 10000000\n"
       "  lats:0.767945...0.811578 among 11 / 10000000"},
      {"north-west", -1, 1, "  lons:-0.1196...-0.0841\n  lats:0.7743...0.8027",
       "  lons:-0.1309...-0.0785398 among 11 / 10000000\n"
       "  lats:0.767945...0.811578 among 11 / 10000000"},
      {"south-east", 1, -1, "  lons:0.0841...0.1196\n  lats:-0.8027...-0.7743",
       "  lons:0.0785398...0.1309 among 11 / 10000000\n"
       "  lats:-0.811578...-0.767945 among 11 / 10000000"},
      {"south-west", -1, -1, "  lons:-0.1196...-0.0841\n  lats:-0.8027...-0.7743",
       "  lons:-0.1309...-0.0785398 among 11 / 10000000\n"
       "  lats:-0.811578...-0.767945 among 11 / 10000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSceneState();
    const std::string out = readDataIn(mirroredAlps(c.east, c.north));
    EXPECT_NE(out.find("City File read !6 / 10000000\n" + c.townBox + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Border File read !5\n" + c.borderBox + "\n"), std::string::npos) << out;
    ASSERT_EQ(brokenSceneInvariant(), "");
    // The sites after the seed point reach both margins on both axes.
    ASSERT_GT(centers.size(), 1u);
    const auto [left, right] =
        std::minmax_element(centers.begin() + 1, centers.end(),
                            [](const cv::Point2f& a, const cv::Point2f& b) { return a.x < b.x; });
    const auto [bottom, top] =
        std::minmax_element(centers.begin() + 1, centers.end(),
                            [](const cv::Point2f& a, const cv::Point2f& b) { return a.y < b.y; });
    EXPECT_EQ(left->x, 100.0f);
    EXPECT_EQ(right->x, 900.0f);
    EXPECT_EQ(bottom->y, 100.0f);
    EXPECT_EQ(top->y, 900.0f);
  }
}

TEST_F(DataPreparation, NoTownLeavesTheBoxToTheBorderAlone) {
  const std::string folder = makeTempFolder();
  writeFile(folder, "villes.csv", "id;name;altitude;dept;lon;lat;population;scale\n");
  writeFile(folder, "fra.geo.json",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
            "{},\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":"
            "[[[[-70,-30],[-72,-33],[-69,-35],[-70,-30]]]]}}]}\n");
  const std::string out = readDataIn(folder);
  EXPECT_NE(out.find("City File read !0 / 10000000\n  lons:10...0\n  lats:10...0\n"
                     "Border File read !4\n"
                     "  lons:-1.25664...-1.20428 among 4 / 10000000\n"
                     "  lats:-0.610865...-0.523599 among 4 / 10000000\n"),
            std::string::npos)
      << out;
}

}  // namespace
