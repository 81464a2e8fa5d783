// Guards the site normalisation: the seed point and its own scaling, the
// bounds every scaled site keeps to, which duplicates are dropped (only a
// repeat of the last accepted point), the values copied to scaled positions,
// and the stop when the sites cannot be scaled.
#include "data/site_normalisation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "support/scene_test.h"

namespace {

class SiteNormalisation : public SceneTest {
 protected:
  // Normalises `raw` in a box from (0, 0) to (1, 1) unless told otherwise.
  std::vector<cv::Point2f> normalise(std::vector<cv::Point2f> raw,
                                     const BoundingBox& box = {0, 1, 0, 1}) {
    std::vector<cv::Point2f> norm;
    out = captureStdout([&] { copySiteValues(normaliseSites(raw, box, norm)); });
    return norm;
  }

  std::string out;
};

const std::string doneLine = "  point normalization and duplicate removal done. \n";

TEST_F(SiteNormalisation, SeedPointThenSortedSitesWithinTheirBounds) {
  altitudes[{1, 1}] = 0.5f;
  infos2[{1, 1}] = 0.25f;
  const std::vector<cv::Point2f> norm = normalise({{1, 1}, {0, 0}, {0.5f, 0}});
  // Sorted by y, then x: (0, 0), (0.5, 0), (1, 1). The seed comes from (0, 0)
  // with the seed scaling, 20 units left of and below its site.
  const std::vector<cv::Point2f> expected = {{80, 80}, {100, 100}, {500, 100}, {900, 900}};
  EXPECT_EQ(norm, expected);
  EXPECT_EQ(out, doneLine);
  EXPECT_EQ(altitudes[cv::Point2f(900, 900)], 0.5f);
  EXPECT_EQ(infos2[cv::Point2f(900, 900)], 0.25f);
}

TEST_F(SiteNormalisation, SeedTakesTheFarCornerWhenTheFirstSiteIsThere) {
  // One site at the box's maxima on both axes, one at the minima in y only.
  const std::vector<cv::Point2f> norm = normalise({{4, 2}, {8, 2}, {8, 6}}, {4, 8, 2, 6});
  ASSERT_EQ(norm.size(), 4u);
  EXPECT_EQ(norm[0], cv::Point2f(80, 80));
  EXPECT_EQ(norm[2], cv::Point2f(900, 100));
  EXPECT_EQ(norm[3], cv::Point2f(900, 900));
  const std::vector<cv::Point2f> high = normalise({{8, 6}}, {4, 8, 2, 6});
  EXPECT_EQ(high[0], cv::Point2f(880, 880)) << "the seed scaling of 1 is 880, not 900";
}

TEST_F(SiteNormalisation, ScalingsRoundThroughDouble) {
  struct Case {
    float t, seed, site;
  };
  const Case cases[] = {
      {0.0f, 80.0f, 100.0f},
      {1.0f, 880.0f, 900.0f},
      {0.5f, 480.0f, 500.0f},
      // The seed's factors taken in another order, (0.1 + t) * w * 0.8 or
      // (0.1 + t) * (0.8 * w), round to the float below: 101.839996.
      {0.0273f, 101.840004f, 121.839996f},
      // Single-precision arithmetic would land one float higher on both
      // scalings (86.07400512695312 and 106.07400512695312).
      {0.007592500187456608f, 86.0739974975586f, 106.0739974975586f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(bitsOf(seedScaled(c.t)), bitsOf(c.seed));
    EXPECT_EQ(bitsOf(siteScaled(c.t)), bitsOf(c.site));
  }
}

TEST_F(SiteNormalisation, RunOfKEqualSitesGivesKMinusOneWarnings) {
  altitudes[{0.5f, 0.5f}] = 0.125f;
  const std::vector<cv::Point2f> norm =
      normalise({{0.5f, 0.5f}, {0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}});
  const std::vector<cv::Point2f> expected = {{80, 80}, {100, 100}, {500, 500}, {900, 900}};
  EXPECT_EQ(norm, expected);
  const std::string warning = "WARNING: 500,500 is identical to 500,500\n";
  EXPECT_EQ(out, warning + warning + doneLine);
  EXPECT_EQ(altitudes[cv::Point2f(500, 500)], 0.125f);
}

TEST_F(SiteNormalisation, DifferentRawSitesWithEqualScaledPositionsAreDuplicates) {
  // Two raws one float apart that both scale to 108.
  const float a = 0.01f;
  const float b = std::nextafter(a, 1.0f);
  infos2[{a, 0.5f}] = 1.0f;
  infos2[{b, 0.5f}] = 2.0f;
  const std::vector<cv::Point2f> norm = normalise({{b, 0.5f}, {a, 0.5f}, {0, 0}, {1, 1}});
  ASSERT_EQ(norm.size(), 5u - 1u);
  const cv::Point2f scaled(108, 500);
  EXPECT_EQ(norm[2], scaled);
  // a sorts first and is kept; b is dropped and its value not copied.
  EXPECT_EQ(infos2[scaled], 1.0f);
  EXPECT_EQ(out, "WARNING: 108,500 is identical to 108,500\n" + doneLine);
}

TEST_F(SiteNormalisation, EqualScaledPositionsApartInSortedOrderAreBothKept) {
  // y values one float apart scale to the same 108; the middle site's x differs.
  const float y0 = 0.01f, y1 = std::nextafter(y0, 1.0f), y2 = std::nextafter(y1, 1.0f);
  altitudes[{0.3f, y0}] = 1.0f;
  altitudes[{0.3f, y2}] = 3.0f;
  const std::vector<cv::Point2f> norm =
      normalise({{0.3f, y2}, {0.9f, y1}, {0.3f, y0}, {0, 0}, {1, 1}});
  ASSERT_EQ(norm.size(), 6u);
  EXPECT_EQ(norm[2], cv::Point2f(340, 108)) << "both copies of the scaled position are kept";
  EXPECT_EQ(norm[3], cv::Point2f(820, 108));
  EXPECT_EQ(norm[4], cv::Point2f(340, 108));
  EXPECT_EQ(out, doneLine);
  EXPECT_EQ(altitudes[norm[2]], 3.0f) << "the later site's value wins";
}

TEST_F(SiteNormalisation, BorderSiteGetsColourZeroAtBothPositions) {
  altitudes[{1, 1}] = -0.25f;  // a border site: height, no colour value
  normalise({{0, 0}, {1, 1}});
  EXPECT_EQ(infos2.count(cv::Point2f(1, 1)), 1u) << "the read leaves a 0.0 entry behind";
  EXPECT_EQ(infos2[cv::Point2f(900, 900)], 0.0f);
  EXPECT_EQ(altitudes[cv::Point2f(900, 900)], -0.25f);
  EXPECT_EQ(altitudes.count(cv::Point2f(80, 80)), 0u) << "the seed point gets no entry";
  EXPECT_EQ(infos2.count(cv::Point2f(80, 80)), 0u);
}

TEST_F(SiteNormalisation, StopsWhenTheSitesCannotBeScaled) {
  struct Case {
    const char* what;
    std::vector<cv::Point2f> raw;
    float lonMin, lonMax, latMin, latMax;
    std::string message;
  };
  const Case cases[] = {
      {"one longitude",
       {{0.5f, 0.2f}, {0.5f, 0.9f}},
       0.5f,
       0.5f,
       0.2f,
       0.9f,
       "the bounding box of the sites has zero width: lons 0.5...0.5"},
      {"one latitude",
       {{0.1f, 0.5f}, {0.3f, 0.5f}},
       0,
       0.3f,
       0.5f,
       0.5f,
       "the bounding box of the sites has zero height: lats 0.5...0.5"},
      {"span beyond float range",
       {{-3e38f, 0}, {3e38f, 1}},
       -3e38f,
       3e38f,
       0,
       1,
       "the bounding box of the sites has too large a width: lons -3e+38...3e+38"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<cv::Point2f> raw = c.raw, norm;
    try {
      normaliseSites(raw, {c.lonMin, c.lonMax, c.latMin, c.latMax}, norm);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_TRUE(norm.empty()) << "nothing is taken before the check";
  }
}

TEST_F(SiteNormalisation, NoSiteStopsTheDataPreparation) {
  try {
    readDataIn(makeTempFolder());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "no site: neither villes.csv nor fra.geo.json gave a position");
  }
}

TEST_F(SiteNormalisation, InvariantsOverAScatteredSet) {
  // A few hundred sites with repeats: consecutive elements differ, all lie
  // in [100, 900] but the seed in [80, 880], and every accepted site has
  // entries in both maps.
  std::vector<cv::Point2f> raw;
  for (int i = 0; i < 400; ++i) {
    const cv::Point2f p(static_cast<float>((i * 37) % 101) / 100.0f,
                        static_cast<float>((i * 53) % 89) / 88.0f);
    raw.push_back(p);
    altitudes[p] = static_cast<float>(i);
    infos2[p] = static_cast<float>(-i);
  }
  const std::vector<cv::Point2f> norm = normalise(raw);
  ASSERT_GT(norm.size(), 2u);
  EXPECT_GE(norm[0].x, 80);
  EXPECT_LE(norm[0].x, 880);
  EXPECT_GE(norm[0].y, 80);
  EXPECT_LE(norm[0].y, 880);
  for (std::size_t i = 1; i < norm.size(); ++i) {
    EXPECT_NE(norm[i], norm[i - 1]);
    EXPECT_GE(norm[i].x, 100);
    EXPECT_LE(norm[i].x, 900);
    EXPECT_GE(norm[i].y, 100);
    EXPECT_LE(norm[i].y, 900);
    EXPECT_EQ(altitudes.count(norm[i]), 1u);
    EXPECT_EQ(infos2.count(norm[i]), 1u);
  }
  // Every dropped site printed one warning.
  std::size_t warnings = 0;
  for (std::size_t at = out.find("WARNING: "); at != std::string::npos;
       at = out.find("WARNING: ", at + 1)) {
    ++warnings;
  }
  EXPECT_EQ(warnings, raw.size() + 1 - norm.size());
}

}  // namespace
