// Guards the towns' labels: the towns ranked by population, then altitude;
// each town found at its cell; and over many views of the fixture of towns
// in four scripts, every label within the picture, none covering another or
// a box kept clear, each town offered counted once; the town behind the
// mountain hidden from the south and named from the north; what a ray from
// the eye meets first.
#include "annotation/town_labels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annotation/picture_view.h"
#include "annotation/sight_lines.h"
#include "drawing/camera.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"

namespace {

const std::string fourScripts = std::string(RELIEF_FIXTURES) + "/towns_in_four_scripts";

// Only the name, population and altitude differ between these towns, so nothing else can decide
// their order.
TownSite town(const char* name, int32_t population, float altitude) {
  return {name, population, altitude, 1.0f, {0.0f, 0.0f}};
}

TEST(LargestTowns, ByPopulationThenAltitudeThenTableOrder) {
  const std::vector<TownSite> towns = {
      town("a", 500, 10), town("b", 900, 5),  town("c", 500, 300),
      town("d", 500, 10), town("e", 0, 1000), town("f", 900, 5),
  };
  // The two of 900 tie in altitude too and keep table order (1, 5). Of the three of 500, altitude
  // 300 comes first (2), then the equal pair in table order (0, 3). Altitude 1000 does not lift
  // the town of population 0 from the end.
  EXPECT_EQ(largestTowns(towns, 6), (std::vector<std::size_t>{1, 5, 2, 0, 3, 4}));
  EXPECT_EQ(largestTowns(towns, 2), (std::vector<std::size_t>{1, 5}));
  EXPECT_EQ(largestTowns(towns, 100).size(), 6u) << "no more than there are";
  EXPECT_TRUE(largestTowns(towns, 0).empty());
}

// Each test starts from the fixture's towns and a mesh at scales 1 and 1, which the SightLines
// made with default MeshScales are used with.
class TownLabelsTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    readDataIn(fourScripts);
    // After the reading, since the mesh is built from the towns just read; the shape likewise
    // needs their box.
    updateRepr(1.0f, 1.0f);
    shape_ = modelProportions(siteBox(), false);
  }

  // The reference points into townSites() itself, which the hidden-town test relies on to work out
  // an index. A name that is not there throws, so a misspelling fails the test instead of passing
  // on some other town.
  const TownSite& named(const std::string& name) const {
    for (const TownSite& t : townSites()) {
      if (t.name == name) return t;
    }
    throw std::runtime_error("no town " + name);
  }

  ModelProportions shape_;
};

TEST_F(TownLabelsTest, EachTownAtItsCell) {
  const std::vector<TownSite>& towns = townSites();
  ASSERT_EQ(towns.size(), 215u);
  const std::vector<long> cells = townCells(cellMesh(), towns);
  for (std::size_t i = 0; i < towns.size(); ++i) {
    // Stops the test at a town without a cell, since -1 must not index the cells below.
    ASSERT_GE(cells[i], 0) << towns[i].name;
    const MeshCell& cell = cellMesh().cells()[cells[i]];
    EXPECT_EQ(cell.height, towns[i].height) << towns[i].name;
  }
  const TownSite& mountain = named("Aiguille");
  EXPECT_EQ(mountain.population, 150000);
  EXPECT_EQ(mountain.altitude, 2500.0f);
  // The height in the mesh's units: 2500 / 20000 = 0.125. The ray test further down depends on
  // this value.
  EXPECT_FLOAT_EQ(mountain.height, 2500.0f / 20000);
  // A copy moved by a thousandth in x matches no site, and the answer is -1 rather than the
  // nearest cell.
  TownSite nowhere = mountain;
  nowhere.x += 1e-3f;
  EXPECT_EQ(townCells(cellMesh(), {nowhere})[0], -1);
}

TEST_F(TownLabelsTest, LabelsStayInThePictureApartAndClearOfKeptBoxes) {
  const TextSetter setter;
  const int width = 1280, height = 800;
  const std::vector<std::size_t> order = largestTowns(townSites(), 60);
  TownLabels labels(townSites(), order, cellMesh(), setter, labelStyle(width, height));
  const SightLines sight(cellMesh(), MeshScales());
  // Columns 500 to 779 and rows 300 to 499, near the middle of the picture, where labels would
  // otherwise fall.
  const std::vector<PixelBox> kept = {{500, 300, 280, 200}};
  int placedAnywhere = 0;
  // A full turn is 2048, so this makes 13 directions, and with three tilts and three zooms 117
  // views.
  for (int turn = 0; turn < 2048; turn += 160) {
    for (double tilt : {-150.0, 0.0, 150.0}) {
      for (double zoom : {-4.0, 0.0, 6.0}) {
        SCOPED_TRACE(testing::Message() << "turn " << turn << " tilt " << tilt << " zoom " << zoom);
        const PictureView view(cameraAfter(turn, tilt, zoom), shape_,
                               static_cast<float>(width) / height, width, height);
        LabelCounts counts;
        const std::vector<Sprite> sprites = labels.place(view, sight, 1.0f, kept, counts);
        // Each of the 60 towns offered ends in exactly one count, so a town dropped silently or
        // counted twice breaks the sum.
        EXPECT_EQ(
            counts.placed + counts.covering + counts.offPicture + counts.hidden + counts.noGlyph,
            60);
        // At most one, not exactly one: the town whose name no face holds may be counted under
        // another reason in some views.
        EXPECT_LE(counts.noGlyph, 1);
        ASSERT_EQ(sprites.size(), 2u * counts.placed) << "a dot and a name each";
        for (std::size_t i = 0; i < sprites.size(); ++i) {
          const PixelBox& box = sprites[i].box;
          EXPECT_TRUE(box.within(width, height));
          EXPECT_FALSE(box.overlaps(kept[0]));
          EXPECT_EQ(sprites[i].rgba.size(), 4u * box.width * box.height);
          // A label's dot and name touch at most; no two labels share a pixel.
          for (std::size_t j = 0; j < i; ++j) {
            // Sprites come in pairs, so 4 and 5 both give 2 and belong to one label. The size
            // asserted above keeps this pairing true.
            if (j / 2 != i / 2) {
              EXPECT_FALSE(box.overlaps(sprites[j].box));
            }
          }
        }
        placedAnywhere += counts.placed;
      }
    }
  }
  // Without a single label placed, the checks on boxes above would pass over nothing.
  EXPECT_GT(placedAnywhere, 0);
  EXPECT_EQ(labels.unset(), std::vector<std::string>{"\U00013080\U000130ED"});
}

TEST_F(TownLabelsTest, TheTownBehindTheMountainIsHiddenFromTheSouthOnly) {
  const TextSetter setter;
  const int width = 1280, height = 800;
  const TownSite& behind = named("Derrière-le-Mont");
  // The town's index in the table, from its address. This holds only because named() returns a
  // reference into the same vector.
  const std::vector<std::size_t> order = {static_cast<std::size_t>(&behind - townSites().data())};
  TownLabels labels(townSites(), order, cellMesh(), setter, labelStyle(width, height));
  const SightLines sight(cellMesh(), MeshScales());
  struct Case {
    int turn;  // the camera's
    bool seen;
  };
  // Turn 0 looks from the south, 1024 from the north and 512 from the east.
  for (const Case c : {Case{0, false}, Case{1024, true}, Case{512, true}}) {
    SCOPED_TRACE(testing::Message() << "turn " << c.turn);
    const PictureView view(cameraAfter(c.turn, 0, 0), shape_, static_cast<float>(width) / height,
                           width, height);
    LabelCounts counts;
    labels.place(view, sight, 1.0f, {}, counts);
    // With one town offered, checking both counts tells a hidden town from one left out for
    // another reason, such as lying off the picture.
    EXPECT_EQ(counts.placed, c.seen ? 1 : 0);
    EXPECT_EQ(counts.hidden, c.seen ? 0 : 1);
  }
  // Flattened, the mountain hides nothing.
  const SightLines flat(cellMesh(), {0.1f, 1.0f});
  // The same camera as the hidden case of turn 0, so only the height scale can change the outcome.
  const PictureView south(cameraAfter(0, 0, 0), shape_, static_cast<float>(width) / height, width,
                          height);
  LabelCounts counts;
  // The scale given here matches the one the sight lines were built at: the town's own height must
  // shrink with the land around it.
  labels.place(south, flat, 0.1f, {}, counts);
  EXPECT_EQ(counts.placed, 1);
}

TEST_F(TownLabelsTest, FirstHitOfARay) {
  const SightLines sight(cellMesh(), MeshScales());
  const TownSite& besancon = named("Besançon");
  const long cell = townCells(cellMesh(), {besancon})[0];
  // Height 1.0 is far above the mountain's 0.125, so the ray starts over the land and comes
  // straight down on the site.
  const glm::dvec3 above(besancon.x, besancon.y, 1.0);
  SightLines::Hit hit = sight.firstHit(above, {0, 0, -1});
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.cell, cell);
  // Near, not equal: the town's height is a float and the hit is worked out in doubles.
  EXPECT_NEAR(hit.at.z, besancon.height, 1e-7);
  // Over the open sea: the sea plane, no cell.
  hit = sight.firstHit({1.3, 0.5, 1.0}, {0, 0, -1});
  ASSERT_TRUE(hit.found);
  // The sea counts as found, so a caller must look at the cell as well before using it as an
  // index.
  EXPECT_EQ(hit.cell, -1);
  EXPECT_EQ(hit.at, glm::dvec3(1.3, 0.5, 0.0));
  // Upwards: nothing.
  EXPECT_FALSE(sight.firstHit(above, {0, 0, 1}).found);
  // Sideways into the mountain, above the corners it raises around it.
  const TownSite& mountain = named("Aiguille");
  // At 0.08 the ray runs below the top at 0.125, so it cannot pass over the mountain; it starts
  // 0.2 away in x and heads straight for it.
  hit = sight.firstHit({mountain.x - 0.2, mountain.y, 0.08}, {1, 0, 0});
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.cell, townCells(cellMesh(), {mountain})[0]);
}

}  // namespace
