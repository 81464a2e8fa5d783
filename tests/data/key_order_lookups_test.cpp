// Guards the stretches of the data preparation that do their map lookups in
// key order rather than one by one: the town table's stores, the copies from
// raw to scaled positions, and the corner sums. Each must leave both maps
// with exactly the entries (keys and values, bit for bit) that the lookups one
// by one in the original order leave, including where they fall back to that
// order: NaN keys, keys that share an entry, raw positions among the scaled.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/scene_state.h"
#include "data/site_normalisation.h"
#include "data/tessellation.h"
#include "support/scene_test_support.h"

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

using Entries = MapEntries;

struct Maps {
  Entries heights, colours;
};

Maps mapsNow() { return {entriesOf(altitudes), entriesOf(infos2)}; }

void expectSameMaps(const Maps& built, const Maps& reference) {
  EXPECT_EQ(built.heights, reference.heights) << "entries of altitudes";
  EXPECT_EQ(built.colours, reference.colours) << "entries of infos2";
}

// ---- Corner sums ------------------------------------------------------------

// The sums one by one: per corner of each cell, the corner's entry plus the
// site's, in single precision.
int64_t referenceCornerSums() {
  int64_t corners = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    for (const cv::Point2f& corner : facets[i]) {
      float& sum = altitudes[corner];
      const float site = altitudes[centers[i]];
      sum = sum + site;
      ++corners;
    }
  }
  return corners;
}

// Runs sizeVertexArrays and the reference on the same scene, as `setUp`
// leaves it, and compares the maps and the sizes.
void expectSameCornerSums(const std::function<void()>& setUp) {
  resetSceneState();
  setUp();
  const std::map<cv::Point2f, float> heights = altitudes, colours = infos2;
  captureStdout(sizeVertexArrays);
  const Maps built = mapsNow();
  const int64_t bytes = sss;

  altitudes = heights;
  infos2 = colours;
  const int64_t corners = referenceCornerSums();
  expectSameMaps(built, mapsNow());
  EXPECT_EQ(bytes, 36 * corners + 144);
  resetSceneState();
}

// The scene just before the corner sums, from a folder's data files.
std::function<void()> tessellated(const std::string& folder) {
  return [folder] {
    runIn(folder, [] {
      std::vector<cv::Point2f> rawSites, normSites;
      float lonMin, lonMax, latMin, latMax;
      readCityTable("villes.csv", rawSites, lonMin, lonMax, latMin, latMax);
      readBorderFile("fra.geo.json", rawSites, lonMin, lonMax, latMin, latMax);
      normaliseSites(rawSites, lonMin, lonMax, latMin, latMax, normSites);
      cv::Subdiv2D subdiv(cv::Rect(0, 0, 1000, 1000));
      tessellateSites(subdiv, normSites);
    });
  };
}

std::function<void()> cells(std::vector<std::vector<cv::Point2f>> corners,
                            std::vector<cv::Point2f> sites,
                            std::vector<std::pair<cv::Point2f, float>> heights) {
  return [=] {
    facets = corners;
    centers = sites;
    for (const auto& [key, value] : heights) altitudes[key] = value;
  };
}

TEST(KeyOrderCornerSums, TessellationsOfTheFixturesAndTheShippedData) {
  for (const std::string& folder : {std::string(RELIEF_FIXTURES) + "/alps",
                                    std::string(RELIEF_FIXTURES) + "/towns-2000",
                                    std::string(RELIEF_DATA)}) {
    SCOPED_TRACE(folder);
    expectSameCornerSums(tessellated(folder));
  }
}

TEST(KeyOrderCornerSums, HandMadeCells) {
  const cv::Point2f a(1, 1), b(2, 1), c(2, 2), d(1, 2), s1(1.5f, 1.4f), s2(1.6f, 1.7f);
  struct Case {
    const char* what;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"no cells", cells({}, {}, {})},
      {"shared corners, an empty cell, a site without entry",
       cells({{a, b, c}, {}, {c, d, a}, {b, c}}, {s1, {9, 9}, s2, {3, 3}},
             {{s1, 0.1f}, {s2, 0.2f}, {{9, 9}, 5.0f}})},
      {"a corner that already has an entry starts from its value",
       cells({{a, b, c}, {c, d, a}}, {s1, s2}, {{s1, 0.1f}, {s2, 0.2f}, {c, 1e7f}})},
      {"sums that depend on the order of the additions",
       cells({{a, b}, {a, c}, {a, d}}, {s1, s2, {5, 5}},
             {{s1, 1e8f}, {s2, 3.0f}, {{5, 5}, -1e8f}})},
      {"two cells of one site", cells({{a, b}, {b, c}}, {s1, s1}, {{s1, 0.25f}})},
      {"a corner on a site of another cell",
       cells({{a, b, s2}, {c, d}}, {s1, s2}, {{s1, 0.5f}, {s2, 0.75f}})},
      {"a corner on its own site", cells({{a, s1, b}}, {s1}, {{s1, 0.5f}})},
      {"corners 0 and -0 share an entry",
       cells({{{0.0f, 1}, b}, {{-0.0f, 1}, c}}, {s1, s2}, {{s1, 0.5f}, {s2, 0.25f}})},
      {"a NaN corner", cells({{a, {nan, 1}}, {a, b}}, {s1, s2}, {{s1, 0.5f}, {s2, 0.25f}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectSameCornerSums(c.setUp);
  }
}

// ---- Copies from raw to scaled positions -----------------------------------

// The normalisation with its copies one by one in order, as the definition
// reads.
void referenceNormalise(std::vector<cv::Point2f>& rawSites, float lonMin, float lonMax,
                        float latMin, float latMax, std::vector<cv::Point2f>& normSites) {
  auto tx = [&](const cv::Point2f& s) { return (s.x - lonMin) / (lonMax - lonMin); };
  auto ty = [&](const cv::Point2f& s) { return (s.y - latMin) / (latMax - latMin); };
  std::sort(rawSites.begin(), rawSites.end(), sitesOrdered);
  normSites.push_back({seedScaled(tx(rawSites[0])), seedScaled(ty(rawSites[0]))});
  for (const cv::Point2f& s : rawSites) {
    const cv::Point2f p(siteScaled(tx(s)), siteScaled(ty(s)));
    if (p != normSites.back()) {
      normSites.push_back(p);
      const float altitude = altitudes[s];
      altitudes[p] = altitude;
      const float colour = infos2[s];
      infos2[p] = colour;
    }
  }
}

struct RawScene {
  std::vector<cv::Point2f> sites;
  std::vector<std::tuple<cv::Point2f, float, bool, float>> values;  // key, height, has colour, colour
};

void install(const RawScene& scene) {
  for (const auto& [key, height, hasColour, colour] : scene.values) {
    altitudes[key] = height;
    if (hasColour) infos2[key] = colour;
  }
}

// Returns whether a position came twice in the normalised sites.
bool expectSameCopies(const RawScene& scene) {
  float lonMin = 10, lonMax = 0, latMin = 10, latMax = 0;
  for (const cv::Point2f& s : scene.sites) {
    if (s.x < lonMin) lonMin = s.x;
    if (s.x > lonMax) lonMax = s.x;
    if (s.y < latMin) latMin = s.y;
    if (s.y > latMax) latMax = s.y;
  }
  resetSceneState();
  install(scene);
  std::vector<cv::Point2f> raw = scene.sites, built;
  captureStdout([&] { normaliseSites(raw, lonMin, lonMax, latMin, latMax, built); });
  const Maps builtMaps = mapsNow();

  resetSceneState();
  install(scene);
  std::vector<cv::Point2f> raw2 = scene.sites, reference;
  referenceNormalise(raw2, lonMin, lonMax, latMin, latMax, reference);
  EXPECT_EQ(built.size(), reference.size());
  if (built.size() != reference.size()) return false;
  for (std::size_t k = 0; k < built.size(); ++k) {
    EXPECT_EQ(bitsOf(built[k].x), bitsOf(reference[k].x)) << k;
    EXPECT_EQ(bitsOf(built[k].y), bitsOf(reference[k].y)) << k;
  }
  expectSameMaps(builtMaps, mapsNow());
  resetSceneState();
  std::vector<cv::Point2f> sorted = built;
  std::sort(sorted.begin(), sorted.end(), sitesOrdered);
  return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
}

// The raw sites of a folder's data files, with their values.
RawScene rawSitesOf(const std::string& folder) {
  resetSceneState();
  RawScene scene;
  runIn(folder, [&] {
    float lonMin, lonMax, latMin, latMax;
    readCityTable("villes.csv", scene.sites, lonMin, lonMax, latMin, latMax);
    readBorderFile("fra.geo.json", scene.sites, lonMin, lonMax, latMin, latMax);
  });
  for (const auto& [key, height] : altitudes) {
    const auto colour = infos2.find(key);
    scene.values.emplace_back(key, height, colour != infos2.end(),
                              colour != infos2.end() ? colour->second : 0.0f);
  }
  resetSceneState();
  return scene;
}

TEST(KeyOrderCopies, RawSitesOfTheFixturesAndTheShippedData) {
  for (const std::string& folder : {std::string(RELIEF_FIXTURES) + "/alps",
                                    std::string(RELIEF_FIXTURES) + "/towns-2000",
                                    std::string(RELIEF_DATA)}) {
    SCOPED_TRACE(folder);
    expectSameCopies(rawSitesOf(folder));  // the shipped data repeats no position
  }
}

TEST(KeyOrderCopies, HandMadeSites) {
  struct Case {
    const char* what;
    RawScene scene;
    bool repeatsAPosition;  // the case needs a position twice in the normalised sites
  };
  const Case cases[] = {
      {"towns, a border site without colour, a repeated site",
       {{{0.1f, 0.8f}, {0.12f, 0.79f}, {0.1f, 0.8f}, {0.05f, 0.75f}},
        {{{0.1f, 0.8f}, 0.01f, true, 0.5f},
         {{0.12f, 0.79f}, 0.02f, true, 0.25f},
         {{0.05f, 0.75f}, -0.25f, false, 0.0f}}},
       false},
      {"equal scaled positions that are not adjacent: the later site wins",
       // Near the box's corner a few ulps of the raw position vanish in the
       // scaling: the first and third sites in sorted order meet.
       {{{0.001f, 0.001f}, {0.7f, std::nextafter(0.001f, 1.0f)},
         {std::nextafter(std::nextafter(0.001f, 1.0f), 1.0f),
          std::nextafter(std::nextafter(0.001f, 1.0f), 1.0f)},
         {0.0f, 0.9f}, {1.0f, 1.0f}, {0.5f, 0.0f}},
        {{{0.001f, 0.001f}, 0.3f, true, 0.3f},
         {{0.7f, std::nextafter(0.001f, 1.0f)}, 0.4f, true, 0.4f},
         {{std::nextafter(std::nextafter(0.001f, 1.0f), 1.0f),
           std::nextafter(std::nextafter(0.001f, 1.0f), 1.0f)},
          0.5f, true, 0.5f},
         {{0.0f, 0.9f}, 0.1f, true, 0.1f},
         {{1.0f, 1.0f}, 0.2f, true, 0.2f},
         {{0.5f, 0.0f}, 0.6f, true, 0.6f}}},
       true},
      {"a site without any entry", {{{0.1f, 0.2f}, {0.3f, 0.4f}}, {{{0.1f, 0.2f}, 0.5f, true, 1}}},
       false},
      {"a site's scaled position is a later site's raw one",
       // (1000, 0) scales to (900, 100), where the next site in sorted order
       // lies: that site's values are read after the store.
       {{{1000, 0}, {900, 100}, {0, 1000}},
        {{{1000, 0}, 0.1f, true, 0.1f}, {{900, 100}, 0.2f, true, 0.2f}, {{0, 1000}, 0.3f, false, 0}}},
       false},
      {"a NaN raw site", {{{0.1f, 0.2f}, {nan, 0.3f}, {0.3f, 0.4f}}, {{{0.1f, 0.2f}, 0.5f, true, 1}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(expectSameCopies(c.scene), c.repeatsAPosition);
  }
}

// ---- Town table stores ----------------------------------------------------

struct Row {
  const char* altitude;
  const char* x;
  const char* y;
  int numerator;
  const char* denominator;
};

// The stores of one row, one by one, with the table's arithmetic.
void referenceStore(const Row& row) {
  const cv::Point2f p(std::stof(row.x), std::stof(row.y));
  altitudes[p] = static_cast<float>(static_cast<double>(std::stof(row.altitude)) / 20000.0);
  const float ratio = static_cast<float>(row.numerator) / std::stof(row.denominator);
  infos2[p] = static_cast<float>(static_cast<double>(ratio) / 200.0);
}

std::string tableOf(const std::vector<Row>& rows, const std::string& tail) {
  std::string text = "id;name;alt;dept;lon;lat;n;d\n";
  for (const Row& r : rows) {
    text += std::string("1;a;") + r.altitude + ";x;" + r.x + ";" + r.y + ";" +
            std::to_string(r.numerator) + ";" + r.denominator + "\n";
  }
  return text + tail;
}

TEST(KeyOrderTownStores, RowsAtOnePositionAndRowsBeforeAMalformedOne) {
  const std::vector<Row> rows = {
      {"100", "0.1", "0.8", 500, "11.8"},   {"200", "0.05", "0.7", 300, "11.8"},
      {"300", "0.1", "0.8", 900, "11.8"},   {"400", "0", "0.5", 10, "3"},
      {"500", "-0", "0.5", 20, "3"},        {"600", "0.05", "0.6", 0, "1"},
      {"700", "0.05", "0.7", 1, "7"},       {"-1", "0.2", "0.9", 2147483647, "1e-29"},
  };
  for (const bool malformedAfter : {false, true}) {
    SCOPED_TRACE(malformedAfter ? "then a malformed row" : "well formed");
    resetSceneState();
    const std::string folder = makeTempFolder();
    writeFile(folder, "villes.csv", tableOf(rows, malformedAfter ? "1;a;5;x;abc;1;1;1\n" : ""));
    std::vector<cv::Point2f> rawSites;
    float lonMin, lonMax, latMin, latMax;
    bool threw = false;
    try {
      runIn(folder,
            [&] { readCityTable("villes.csv", rawSites, lonMin, lonMax, latMin, latMax); });
    } catch (const std::runtime_error&) {
      threw = true;
    }
    EXPECT_EQ(threw, malformedAfter);
    EXPECT_EQ(rawSites.size(), rows.size());
    const Maps built = mapsNow();

    resetSceneState();
    for (const Row& row : rows) referenceStore(row);
    expectSameMaps(built, mapsNow());
  }
  resetSceneState();
}

}  // namespace
