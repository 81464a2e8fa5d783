// Guards the legend's arithmetic and layout: the round lengths of the scale
// bar in km and mi; the north arrow's way for cameras on every side of the
// map; the panels laid out over no land when the picture has room, apart,
// and left out when it has none; the numbers as the legend writes them.
#include "annotation/legend.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "annotation/picture_view.h"
#include "drawing/camera.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"

namespace {

TEST(LegendNumbers, RoundLengthsAndTheirText) {
  struct Case {
    double most, round;
  };
  for (const Case c : {Case{348, 200}, Case{165, 100}, Case{99.9, 50}, Case{1, 1}, Case{0.73, 0.5},
                       Case{4999, 2000}, Case{5000, 5000}}) {
    EXPECT_DOUBLE_EQ(roundDown(c.most), c.round) << c.most;
  }
  EXPECT_EQ(legendNumber(2000), "2,000");
  EXPECT_EQ(legendNumber(50), "50");
  EXPECT_EQ(legendNumber(0.5), "0.5");
  EXPECT_EQ(legendNumber(0), "0");
}

TEST(BarLength, TheLongestRoundLengthThatFits) {
  const MapScale scale{0.0008, 0};  // 0.8 pixels a kilometre
  BarLength bar = barLength(scale, 133, false);
  EXPECT_EQ(bar.length, 100);
  EXPECT_STREQ(bar.unit, "km");
  EXPECT_DOUBLE_EQ(bar.pixels, 80);
  bar = barLength(scale, 133, true);  // 1.287 pixels a mile: 103 mi fit
  EXPECT_EQ(bar.length, 100);
  EXPECT_STREQ(bar.unit, "mi");
  EXPECT_NEAR(bar.pixels, 128.7, 0.05);
  EXPECT_EQ(barLength({0, 0}, 133, false).pixels, 0) << "no scale, no bar";
}

class LegendTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    readDataIn(std::string(RELIEF_FIXTURES) + "/towns_in_four_scripts");
    updateRepr(1.0f, 1.0f);
    shape_ = modelProportions(siteBox(), false);
  }
  PictureView view(const Camera& camera) const {
    return PictureView(camera, shape_, 1.6f, 1280, 800);
  }
  ModelProportions shape_;
};

TEST_F(LegendTest, NorthTurnsWithTheCamera) {
  // From the south north is up; from the east (E's 512 frames a quarter
  // turn) to the right, from the north down, from the west to the left.
  struct Case {
    int turn;
    double degrees;
  };
  for (const Case c : {Case{0, 0}, Case{512, 90}, Case{1024, 180}, Case{1536, -90}}) {
    const double north = mapScale(view(cameraAfter(c.turn, 0, 0)), shape_).north * 180 / pi;
    const double off = std::remainder(north - c.degrees, 360.0);
    EXPECT_LT(std::abs(off), 1.0) << "turn " << c.turn << ": " << north;
  }
}

TEST_F(LegendTest, TheScaleIsTheGroundsAtTheMiddle) {
  // From the south a kilometre east of the middle lies along the row: the
  // scale is its length in pixels; higher up the map looks smaller.
  const PictureView start = view(Camera());
  glm::dvec2 middle, east;
  ASSERT_TRUE(start.pixelOf({0.5, 0.5, 0}, middle));
  ASSERT_TRUE(start.pixelOf({0.5 + 1000 / shape_.groundEastWest, 0.5, 0}, east));
  EXPECT_NEAR(mapScale(start, shape_).pixelsPerMetre * 1000, east.x - middle.x, 1e-5);
  EXPECT_NEAR(east.y, middle.y, 1e-6);  // the float matrices
  const Camera far = cameraAfter(0, 0, -10);
  EXPECT_LT(mapScale(view(far), shape_).pixelsPerMetre, mapScale(start, shape_).pixelsPerMetre);
}

TEST_F(LegendTest, PanelsCoverNoLandWhereThereIsRoomAndStandApart) {
  const TextSetter setter;
  LegendContent content;
  content.title = "Towns in four scripts";
  content.shape = shape_;
  content.heights = heightRange(cellMesh());
  content.fullGrey = 2000;
  struct Case {
    const char* what;
    Camera camera;
    bool room;  // some place for each panel covers no land
  };
  const Case cases[] = {
      {"the whole land framed, sea around it", cameraAfter(0, 0, -6), true},
      {"the land filling the picture", cameraAfter(0, 200, 12), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LandMask land(1280, 800);
    land.add(view(c.camera), cellMesh(), MeshScales());
    Legend legend(content, setter, labelStyle(1280, 800), 1280, 800);
    legend.layOut(land);
    const std::vector<PixelBox> boxes = legend.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    long covered = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(boxes[i].within(1280, 800));
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(boxes[i].overlaps(boxes[j]));
      covered += land.landIn(boxes[i]);
    }
    if (c.room) {
      EXPECT_EQ(covered, 0);
    } else {
      EXPECT_GT(covered, 0);
    }
    EXPECT_EQ(legend.sprites(view(c.camera)).size(), 3u);
  }
  // A picture too small for any panel leaves them out, and says so.
  LandMask land(40, 30);
  Legend tiny(content, setter, labelStyle(40, 30), 40, 30);
  tiny.layOut(land);
  EXPECT_TRUE(tiny.boxes().empty());
  const PictureView tinyView(Camera(), shape_, 40.0f / 30, 40, 30);
  EXPECT_TRUE(tiny.sprites(tinyView).empty());
  EXPECT_NE(tiny.summary(tinyView).find("3 of its 3 panels left out"), std::string::npos);
}

}  // namespace
