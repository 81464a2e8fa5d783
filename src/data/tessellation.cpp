#include "data/tessellation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"
#include "mesh/relief_mesh.h"

namespace {

// One block of `bytes` bytes for a vertex array, never released.
float* allocateArray(int64_t bytes, const char* name) {
  void* block = std::malloc(static_cast<std::size_t>(bytes));
  if (block == nullptr) {
    throw std::runtime_error(std::string("cannot allocate ") + std::to_string(bytes) +
                             " bytes for the " + name);
  }
  return static_cast<float*>(block);
}

// OpenCV's message ends with a line break (and may hold more): the start-up
// failure is one line, so breaks become spaces and trailing white space goes.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each corner gathers the altitudes of the sites of all cells that list it:
// per corner of each cell, in cell order, altitudes[corner] becomes
// altitudes[corner] + altitudes[site], its first read creating it with 0.
// The lookups are made at once in key order (the sequence below gives each
// key's first lookup in that order: corner 0 comes before the site), then
// the sums are added through them in cell order. Hands the mesh builder,
// per cell with corners, the site's value and each corner's sum.
void sumCorners(std::size_t cornerCount) {
  std::vector<cv::Point2f> keys;  // per cell with corners: corner 0, site, corners 1 to n - 1
  keys.reserve(cornerCount + facets.size());
  for (std::size_t i = 0; i < facets.size(); ++i) {
    for (std::size_t j = 0; j < facets[i].size(); ++j) {
      keys.push_back(facets[i][j]);
      if (j == 0) keys.push_back(centers[i]);
    }
  }
  const std::vector<float*> entries = lookUpAll(altitudes, keys);
  std::vector<cv::Point2f>().swap(keys);

  // Cell by cell, entry 1 is the site's and entry 0 or j + 1 corner j's.
  auto cornerOf = [](float* const* cell, std::size_t j) { return cell[j == 0 ? 0 : j + 1]; };
  float* const* cell = entries.data();
  for (const std::vector<cv::Point2f>& corners : facets) {
    if (corners.empty()) continue;
    for (std::size_t j = 0; j < corners.size(); ++j) {
      float* corner = cornerOf(cell, j);
      *corner = *corner + *cell[1];  // single precision
    }
    cell += corners.size() + 1;
  }

  std::vector<float> heights;  // per cell with corners: its site's value, its corners' sums
  heights.reserve(entries.size());
  cell = entries.data();
  for (const std::vector<cv::Point2f>& corners : facets) {
    if (corners.empty()) continue;
    heights.push_back(*cell[1]);
    for (std::size_t j = 0; j < corners.size(); ++j) heights.push_back(*cornerOf(cell, j));
    cell += corners.size() + 1;
  }
  handOverHeights(std::move(heights));
}

// The subdivision's inserts, its facet list and the count line.
void tessellateSites(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites) {
  try {
    for (const cv::Point2f& p : normSites) subdiv.insert(p);
    subdiv.getVoronoiFacetList(std::vector<int>(), facets, centers);
    // Nothing needs the subdivision after its facet list: its memory goes
    // back before the vertex arrays are allocated and touched.
    subdiv = cv::Subdiv2D();
  } catch (const cv::Exception& e) {
    throw std::runtime_error("the Voronoi tessellation failed: " + oneLine(e.msg));
  }
  std::cout << "  facets&centers list: " << facets.size() << " % " << centers.size() << std::endl;
}

}  // namespace

void sizeVertexArrays() {
  std::size_t cornerCount = 0;
  for (const std::vector<cv::Point2f>& corners : facets) cornerCount += corners.size();
  sss += static_cast<int64_t>(cornerCount);

  // One triangle of 36 bytes per corner, and the four triangles of the sea quad.
  sss = sss * 36 + 144;
  std::cout << "allocate arrays  => " << sss << std::endl;

  g_vertex_buffer_data = allocateArray(sss, "positions");
  g_vertex_color_data = allocateArray(sss, "colours");
  g_vertex_normal_data = allocateArray(sss, "normals");

  // The first write to each page of a fresh array costs a page fault, about
  // half of what the first updateRepr took: a second thread takes them all,
  // zeroing the arrays, while the corner sums run.
  const std::size_t bytes = static_cast<std::size_t>(sss);
  std::future<void> touched = std::async(std::launch::async, [bytes] {
    for (float* array : {g_vertex_buffer_data, g_vertex_color_data, g_vertex_normal_data}) {
      std::memset(array, 0, bytes);
    }
    // The mesh builder never writes the sea quad's normals (the last four
    // triangles): they point up.
    float* seaNormals = g_vertex_normal_data + (bytes / 4 - 36);
    for (int v = 0; v < 12; ++v) seaNormals[3 * v + 2] = 1.0f;
  });
  sumCorners(cornerCount);
  touched.get();
}

void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites,
                       const std::vector<SiteCopy>& copies) {
  // A cell's tint depends only on its index, and there are at most as many
  // cells as sites.
  std::future<std::vector<Tint>> beside = std::async(std::launch::async, [&] {
    copySiteValues(copies);
    return drawTints(normSites.size());
  });
  tessellateSites(subdiv, normSites);
  std::vector<Tint> tints = beside.get();
  sizeVertexArrays();
  handOverTints(std::move(tints));
}
