// Guards the inserting lookups made at once in key order (lookUpAll), which
// the town stores, the copies from raw to scaled positions, the corner sums
// and the cell mesh's site colours go through: reads and stores through
// its pointers, in sequence order, must leave the map with exactly the entries
// (keys and values, bit for bit) and read exactly the values that the lookups
// one by one in that order give. Then the corner sums, written that way, on
// cells made by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test_support.h"

namespace {

// ---- The lookups in key order -----------------------------------------------

// One lookup of a sequence, and what is done with the entry: a read, or a
// store of `value`.
struct Lookup {
  cv::Point2f key;
  bool store;
  float value;
};

Lookup read(float x, float y) { return {cv::Point2f(x, y), false, 0.0f}; }
Lookup store(float x, float y, float value) { return {cv::Point2f(x, y), true, value}; }

struct Result {
  MapEntries entries;          // the map afterwards
  std::vector<uint32_t> read;  // the bits of every value read, in order
};

Result oneByOne(PointMap map, const std::vector<Lookup>& lookups) {
  Result result;
  for (const Lookup& l : lookups) {
    if (l.store) {
      map[l.key] = l.value;
    } else {
      result.read.push_back(bitsOf(map[l.key]));
    }
  }
  result.entries = entriesOf(map);
  return result;
}

Result inKeyOrder(PointMap map, const std::vector<Lookup>& lookups) {
  std::vector<cv::Point2f> keys;
  for (const Lookup& l : lookups) keys.push_back(l.key);
  const std::vector<float*> values = lookUpAll(map, keys);
  Result result;
  for (std::size_t k = 0; k < lookups.size(); ++k) {
    if (lookups[k].store) {
      *values[k] = lookups[k].value;
    } else {
      result.read.push_back(bitsOf(*values[k]));
    }
  }
  result.entries = entriesOf(map);
  return result;
}

TEST(LookUpAll, ReadsAndStoresAsLookupsOneByOne) {
  struct Case {
    const char* what;
    PointMap before;
    std::vector<Lookup> lookups;
  };
  // Far more lookups than a sort orders by insertion, most at one key: only
  // the first has -0, so a sort that does not keep equivalent keys in order
  // makes the entry under 0.
  std::vector<Lookup> manyAtOneKey;
  for (int k = 0; k < 300; ++k) {
    manyAtOneKey.push_back(store(k == 0 ? -0.0f : 0.0f, 7, static_cast<float>(k)));
    manyAtOneKey.push_back(store(static_cast<float>(k % 17), 1, 1.0f));
  }
  manyAtOneKey.push_back(read(0.0f, 7));
  std::vector<Lookup> pastTheEnd;  // keys after every entry, as the scaled after the raw
  for (int k = 0; k < 50; ++k) {
    pastTheEnd.push_back(read(static_cast<float>(k), 2));
    pastTheEnd.push_back(store(100.0f + static_cast<float>(k), 3, 0.5f));
  }
  const Case cases[] = {
      {"no lookups", {{cv::Point2f(1, 1), 2.0f}}, {}},
      {"a later store at the same key wins",
       {},
       {store(1, 2, 1.0f), store(3, 4, 2.0f), store(1, 2, 3.0f), read(1, 2)}},
      {"missing keys read 0 and stay, existing ones keep their value",
       {{cv::Point2f(2, 2), 0.25f}, {cv::Point2f(4, 1), -1.0f}},
       {read(3, 3), read(2, 2), read(3, 3), read(0, 9), read(4, 1), read(5, 0)}},
      {"a store is seen by a later read of the entry, not by an earlier one",
       {{cv::Point2f(1, 1), 0.5f}},
       {read(1, 1), store(1, 1, 2.0f), read(1, 1), store(6, 6, 3.0f), read(6, 6)}},
      {"a sum through its own entry (a corner on a site)",
       {{cv::Point2f(1, 1), 0.5f}},
       {read(1, 1), store(1, 1, 1.0f), read(1, 1), store(1, 1, 2.0f), read(1, 1)}},
      {"0 and -0 are one entry, created under the key looked up first",
       {},
       {read(-0.0f, 1), store(0.0f, 1, 5.0f), store(2, 0.0f, 1.0f), read(2, -0.0f)}},
      {"an existing entry keeps its key whatever the sign looked up",
       {{cv::Point2f(0.0f, 3), 1.5f}, {cv::Point2f(4, -0.0f), 2.5f}},
       {read(-0.0f, 3), store(4, 0.0f, 3.5f), read(-0.0f, 3), read(4, -0.0f)}},
      {"keys before, between and after the entries, in no order",
       {{cv::Point2f(10, 0), 1.0f}, {cv::Point2f(20, 0), 2.0f}, {cv::Point2f(30, 0), 3.0f}},
       {read(35, 0), read(5, 0), store(15, 0, 4.0f), read(20, 0), read(25, 1), read(15, 0),
        read(20, -1), read(10, 0), store(40, 0, 5.0f), read(-1, 0)}},
      {"three hundred stores at one key, the first at -0", {}, manyAtOneKey},
      {"keys past the last entry", {{cv::Point2f(0, 0), 1.0f}}, pastTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result expected = oneByOne(c.before, c.lookups);
    const Result built = inKeyOrder(c.before, c.lookups);
    EXPECT_EQ(built.entries, expected.entries) << "entries of the map";
    EXPECT_EQ(built.read, expected.read) << "values read";
  }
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

std::vector<float> positions() { return {g_vertex_buffer_data, g_vertex_buffer_data + sss / 4}; }

// Runs the corner sums (buildCellMesh) and the reference on the same scene,
// as `setUp` leaves it, and compares the maps and the sizes. The cell mesh
// made from the sums must give the positions of the one taken from the scene
// as the sums leave it, looked up triangle by triangle.
void expectSameCornerSums(const std::function<void()>& setUp) {
  resetSceneState();
  setUp();
  const PointMap heights = altitudes, colours = infos2;
  captureStdout([] { buildCellMesh(drawTints(facets.size())); });
  const MapEntries built = entriesOf(altitudes);
  const int64_t bytes = sss;
  updateRepr(1.0f, 1.0f);
  const std::vector<float> handedOver = positions();
  takeCellMesh();
  updateRepr(1.0f, 1.0f);
  EXPECT_EQ(std::memcmp(handedOver.data(), positions().data(), handedOver.size() * 4), 0)
      << "positions from the handed heights";

  altitudes = heights;
  infos2 = colours;
  const int64_t corners = referenceCornerSums();
  EXPECT_EQ(built, entriesOf(altitudes)) << "entries of altitudes";
  EXPECT_EQ(bytes, 36 * corners + 144);
  resetSceneState();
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
      {"corner 0 at -0 on its site at 0, neither with an entry: the corner's key",
       cells({{{-0.0f, 1}, b}}, {{0.0f, 1}}, {})},
      {"corners 0 and -0 share an entry",
       cells({{{0.0f, 1}, b}, {{-0.0f, 1}, c}}, {s1, s2}, {{s1, 0.5f}, {s2, 0.25f}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectSameCornerSums(c.setUp);
  }
}

}  // namespace
