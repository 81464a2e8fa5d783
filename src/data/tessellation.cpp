#include "data/tessellation.h"

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"

namespace {

constexpr uint32_t none = UINT32_MAX;

// OpenCV's message ends with a line break (and may hold more): the start-up
// failure is one line, so breaks become spaces and trailing white space goes.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The entries of a sequence of keys, looked up at once in key order, and per
// key the run of equivalent keys it belongs to: the keys of one run name one
// entry, and consecutive runs in key order are numbered in turn.
struct LookedUp {
  std::vector<float*> entries;
  std::vector<uint32_t> runOf;
  uint32_t runs = 0;
};

LookedUp lookUpRuns(PointMap& map, std::vector<cv::Point2f> keys) {
  LookedUp looked;
  const KeyOrder order = keyOrder(keys);
  looked.entries = lookUpAll(map, keys, order);
  std::vector<cv::Point2f>().swap(keys);  // its memory goes before the runs take theirs
  looked.runOf.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && order[k].first != order[k - 1].first) ++looked.runs;
    looked.runOf[order[k].second] = looked.runs;
  }
  if (!order.empty()) ++looked.runs;
  return looked;
}

bool sameBits(const cv::Point2f& a, const cv::Point2f& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Where a cell's keys stand in a sequence laid out cell after cell, for the
// cells with corners: how many keys a cell of n corners takes, which of them
// is its site's and which its corner j's, and the keys themselves. The corner
// sums' sequence: per cell corner 0, its site, corners 1 to n - 1
// (each key's first lookup in the order of the sums: corner 0 before the site).
struct SumsLayout {
  static std::size_t keysOf(std::size_t n) { return n + 1; }
  static std::size_t siteAt(std::size_t base) { return base + 1; }
  static std::size_t cornerAt(std::size_t base, std::size_t j) {
    return base + (j == 0 ? 0 : j + 1);
  }
  static void put(cv::Point2f* keys, const std::vector<cv::Point2f>& corners, cv::Point2f site) {
    for (std::size_t j = 0; j < corners.size(); ++j) keys[cornerAt(0, j)] = corners[j];
    keys[siteAt(0)] = site;
  }
};

// A rebuild's sequence triangle by triangle: per corner j the site, corner j
// and corner j - 1 (the last for j = 0).
struct RebuildLayout {
  static std::size_t keysOf(std::size_t n) { return 3 * n; }
  static std::size_t siteAt(std::size_t base) { return base; }
  static std::size_t cornerAt(std::size_t base, std::size_t j) { return base + 3 * j + 1; }
  static void put(cv::Point2f* keys, const std::vector<cv::Point2f>& corners, cv::Point2f site) {
    const std::size_t n = corners.size();
    for (std::size_t j = 0; j < n; ++j) {
      keys[3 * j] = site;
      keys[3 * j + 1] = corners[j];
      keys[3 * j + 2] = corners[(j + n - 1) % n];
    }
  }
};

template <typename Layout>
std::vector<cv::Point2f> keysIn() {
  std::size_t total = 0;
  for (const std::vector<cv::Point2f>& corners : facets) {
    if (!corners.empty()) total += Layout::keysOf(corners.size());
  }
  std::vector<cv::Point2f> keys(total);
  std::size_t base = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (facets[i].empty()) continue;
    Layout::put(keys.data() + base, facets[i], centers[i]);
    base += Layout::keysOf(facets[i].size());
  }
  return keys;
}

// Reads the sites' heights and numbers the distinct corners, with their sums,
// through the entries of a sequence laid out as Layout says.
template <typename Layout>
CellValues readValues(const LookedUp& looked) {
  CellValues values;
  values.siteHeights.reserve(facets.size());
  values.cellCorners.reserve(cornerCount());
  std::vector<uint32_t> firstOfRun(looked.runs, none);  // a corner of each run
  std::vector<uint32_t> nextInRun;  // per corner, another of its run (0 and -0), or none
  std::size_t base = 0;
  for (const std::vector<cv::Point2f>& cell : facets) {
    const std::size_t n = cell.size();
    if (n == 0) continue;
    values.siteHeights.push_back(*looked.entries[Layout::siteAt(base)]);
    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t k = Layout::cornerAt(base, j);
      uint32_t& first = firstOfRun[looked.runOf[k]];
      uint32_t corner = first;
      while (corner != none && !sameBits(values.corners[corner], cell[j])) {
        corner = nextInRun[corner];
      }
      if (corner == none) {
        corner = static_cast<uint32_t>(values.corners.size());
        values.corners.push_back(cell[j]);
        values.cornerSums.push_back(*looked.entries[k]);
        nextInRun.push_back(first);
        first = corner;
      }
      values.cellCorners.push_back(corner);
    }
    base += Layout::keysOf(n);
  }
  return values;
}

// infos2[site] of every cell with corners, looked up in key order.
std::vector<float> siteColours() {
  std::vector<cv::Point2f> sites;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (!facets[i].empty()) sites.push_back(centers[i]);
  }
  const std::vector<float*> entries = lookUpAll(infos2, sites);
  std::vector<float> colours(entries.size());
  for (std::size_t c = 0; c < entries.size(); ++c) colours[c] = *entries[c];
  return colours;
}

}  // namespace

void tessellateSites(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites) {
  try {
    for (const cv::Point2f& p : normSites) subdiv.insert(p);
    subdiv.getVoronoiFacetList(std::vector<int>(), facets, centers);
    // Its memory goes back before the vertex arrays are allocated and touched.
    subdiv = cv::Subdiv2D();
  } catch (const cv::Exception& e) {
    throw std::runtime_error("the Voronoi tessellation failed: " + oneLine(e.msg));
  }
  std::cout << "  facets&centers list: " << facets.size() << " % " << centers.size() << std::endl;
}

std::size_t cornerCount() {
  std::size_t count = 0;
  for (const std::vector<cv::Point2f>& corners : facets) count += corners.size();
  return count;
}

// The lookups are made at once in key order, then the sums are added through
// them in cell order: a corner on a site sees the sums so far.
CellValues sumCorners() {
  CellValues values;
  {
    const LookedUp looked = lookUpRuns(altitudes, keysIn<SumsLayout>());
    std::size_t base = 0;
    for (const std::vector<cv::Point2f>& cell : facets) {
      const std::size_t n = cell.size();
      if (n == 0) continue;
      const float* site = looked.entries[SumsLayout::siteAt(base)];
      for (std::size_t j = 0; j < n; ++j) {
        float* corner = looked.entries[SumsLayout::cornerAt(base, j)];
        *corner = *corner + *site;  // single precision
      }
      base += SumsLayout::keysOf(n);
    }
    values = readValues<SumsLayout>(looked);
  }
  values.siteColours = siteColours();
  return values;
}

CellValues lookUpCellValues() {
  CellValues values = readValues<RebuildLayout>(lookUpRuns(altitudes, keysIn<RebuildLayout>()));
  values.siteColours = siteColours();
  return values;
}
