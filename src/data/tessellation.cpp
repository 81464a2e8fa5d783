#include "data/tessellation.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "data/scene_state.h"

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

}  // namespace

void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites) {
  try {
    for (const cv::Point2f& p : normSites) subdiv.insert(p);
    subdiv.getVoronoiFacetList(std::vector<int>(), facets, centers);
  } catch (const cv::Exception& e) {
    throw std::runtime_error("the Voronoi tessellation failed: " + oneLine(e.msg));
  }
  std::cout << "  facets&centers list: " << facets.size() << " % " << centers.size() << std::endl;

  // Each corner gathers the altitudes of the sites of all cells that list it;
  // its first read creates its entry with 0.
  for (std::size_t i = 0; i < facets.size(); ++i) {
    for (std::size_t j = 0; j < facets[i].size(); ++j) {
      float& corner = altitudes[facets[i][j]];
      const float site = altitudes[centers[i]];
      corner = corner + site;  // single precision
      ++sss;
    }
  }

  // One triangle of 36 bytes per corner, and the four triangles of the sea quad.
  sss = sss * 36 + 144;
  std::cout << "allocate arrays  => " << sss << std::endl;

  g_vertex_buffer_data = allocateArray(sss, "positions");
  g_vertex_color_data = allocateArray(sss, "colours");
  g_vertex_normal_data = allocateArray(sss, "normals");

  // The mesh builder never writes the sea quad's normals (the last four
  // triangles): they point up.
  float* seaNormals = g_vertex_normal_data + (sss / 4 - 36);
  for (int v = 0; v < 12; ++v) {
    seaNormals[3 * v + 0] = 0.0f;
    seaNormals[3 * v + 1] = 0.0f;
    seaNormals[3 * v + 2] = 1.0f;
  }
}
