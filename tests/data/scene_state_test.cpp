// Guards the two orders on points and the fixed model values: a wrong order
// merges or splits map entries and changes which duplicates the normalisation
// drops.
#include "data/scene_state.h"

#include <gtest/gtest.h>

namespace {

struct OrderCase {
  const char* what;
  cv::Point2f a, b;
  bool keyAB, keyBA;    // a < b, b < a in the key order
  bool siteAB, siteBA;  // sitesOrdered(a, b), sitesOrdered(b, a)
};

const OrderCase orderCases[] = {
    {"x decides the key, y the site order", {1, 5}, {2, 0}, true, false, false, true},
    {"equal x: y decides both", {1, 0}, {1, 5}, true, false, true, false},
    {"equal y: x decides both", {1, 0}, {2, 0}, true, false, true, false},
    {"zero and negative zero are one key", {0.0f, 3}, {-0.0f, 3}, false, false, false, false},
    {"equal points: neither first", {1, 2}, {1, 2}, false, false, false, false},
    {"one ulp apart in y", {1, 2}, {1, 2.0000002f}, true, false, true, false},
};

TEST(PointOrders, TableOfCases) {
  for (const OrderCase& c : orderCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a < c.b, c.keyAB);
    EXPECT_EQ(c.b < c.a, c.keyBA);
    EXPECT_EQ(sitesOrdered(c.a, c.b), c.siteAB);
    EXPECT_EQ(sitesOrdered(c.b, c.a), c.siteBA);
  }
}

TEST(SceneState, FixedValues) {
  EXPECT_EQ(w, 1000.0f);
  EXPECT_EQ(dangle, 0.0030679615757712823);
}

}  // namespace
