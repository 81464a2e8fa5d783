// Guards the two orders on points, the point inequality and the inserting
// lookup of the maps: a wrong order merges or splits map entries and changes
// which duplicates the normalisation drops.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "data/scene_state.h"
#include "support/scene_test_support.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

struct OrderCase {
  const char* what;
  cv::Point2f a, b;
  bool keyAB, keyBA;    // a < b, b < a in the key order
  bool siteAB, siteBA;  // sitesOrdered(a, b), sitesOrdered(b, a)
  bool unequal;         // a != b
};

const OrderCase orderCases[] = {
    {"x decides the key, y the site order", {1, 5}, {2, 0}, true, false, false, true, true},
    {"equal x: y decides both", {1, 0}, {1, 5}, true, false, true, false, true},
    {"equal y: x decides both", {1, 0}, {2, 0}, true, false, true, false, true},
    {"zero and negative zero are one key", {0.0f, 3}, {-0.0f, 3}, false, false, false, false,
     false},
    {"equal points: neither first", {1, 2}, {1, 2}, false, false, false, false, false},
    {"one ulp apart in y", {1, 2}, {1, 2.0000002f}, true, false, true, false, true},
};

TEST(PointOrders, TableOfCases) {
  for (const OrderCase& c : orderCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a < c.b, c.keyAB);
    EXPECT_EQ(c.b < c.a, c.keyBA);
    EXPECT_EQ(sitesOrdered(c.a, c.b), c.siteAB);
    EXPECT_EQ(sitesOrdered(c.b, c.a), c.siteBA);
    EXPECT_EQ(c.a != c.b, c.unequal);
  }
}

TEST(PointOrders, NanPointDiffersFromItself) {
  const cv::Point2f p(nan, 1);
  EXPECT_TRUE(p != p);
  EXPECT_TRUE(cv::Point2f(1, nan) != cv::Point2f(1, nan));
}

class InsertingLookup : public ::testing::Test {
 protected:
  void SetUp() override { resetSceneState(); }
  void TearDown() override { resetSceneState(); }
};

TEST_F(InsertingLookup, MissingKeyReadsZeroAndStaysBehind) {
  const cv::Point2f key(0.25f, 0.5f);
  EXPECT_EQ(infos2[key], 0.0f);
  EXPECT_EQ(infos2.size(), 1u);
  EXPECT_EQ(infos2[key], 0.0f);
  EXPECT_EQ(infos2.size(), 1u) << "a second read must not add another entry";
}

TEST_F(InsertingLookup, StoreOverwritesAndSignedZerosShareAnEntry) {
  altitudes[cv::Point2f(0.0f, 3)] = 1.5f;
  altitudes[cv::Point2f(-0.0f, 3)] = 2.5f;
  altitudes[cv::Point2f(1, 3)] = 7.0f;
  EXPECT_EQ(altitudes.size(), 2u);
  EXPECT_EQ(altitudes[cv::Point2f(0.0f, 3)], 2.5f);
  EXPECT_EQ(altitudes[cv::Point2f(1, 3)], 7.0f);
  EXPECT_EQ(altitudes.size(), 2u);
}

TEST(SceneState, FixedValues) {
  EXPECT_EQ(w, 1000.0f);
  EXPECT_EQ(dangle, 0.0030679615757712823);
}

}  // namespace
