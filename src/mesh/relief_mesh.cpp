#include "mesh/relief_mesh.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <glm/glm.hpp>
#include <utility>
#include <vector>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"

namespace {

// The sea quad: four triangles at height 0 around the centre of the map,
// covering (-0.5, -0.5) to (1.5, 1.5), each as (x, y) of its three vertices.
constexpr float seaQuad[4][6] = {
    {0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f},
};
constexpr float seaCentreBlue = 0.7f;  // blue of each sea triangle's first vertex
constexpr float seaRimBlue = 0.1f;     // blue of its other two

// ---------------------------------------------------------------------------
// A held arrow key rebuilds the mesh in every frame, and nothing but the two
// scales changes between rebuilds: the tessellation, the map entries and the
// tints stay as start-up left them. So the first call takes, once, every value
// that a rebuild reads from the scene, in the order the triangles use them: the
// plan. A rebuild is then one pass over the plan, without a map lookup. Cells
// without corners write no triangle and are left out of it.

struct PlanCell {
  float x, y;            // the site divided by w
  float height;          // altitudes[site]
  float colour;          // infos2[site]
  float red, green;      // the cell's tint
  uint32_t cornerCount;  // its corners, next in Plan::corners
};

struct PlanCorner {
  float x, y;  // the corner divided by w
  float sum;   // altitudes[corner]
};

struct Plan {
  bool taken = false;
  std::vector<PlanCell> cells;
  std::vector<PlanCorner> corners;
};

Plan plan;
std::vector<float> handedHeights;  // from the corner sums, for the next plan
std::vector<Tint> handedTints;     // from the data preparation, for the next plan

void putVertex(float* at, const glm::vec3& v) {
  at[0] = v.x;
  at[1] = v.y;
  at[2] = v.z;
}

// One light tint channel from a draw of 0..255: 0.5 + (r / 256) / 2, exact in float.
float tintChannel(int draw) {
  const float channel = static_cast<float>(static_cast<double>(draw) / 256.0);
  return static_cast<float>(0.5 + static_cast<double>(channel) / 2.0);
}

// A corner's height: the float product, then one third of it through double.
float cornerHeight(float heightScale, float cornerSum) {
  return static_cast<float>(static_cast<double>(heightScale * cornerSum) / 3.0);
}

// The heights as the lookups triangle by triangle find them, for a scene that
// the corner sums did not just build (a scene changed after start-up, or made
// by hand): per triangle altitudes[site], altitudes[u], altitudes[v], so that
// missing entries are created in the same order and under the same keys. Per
// cell with corners, the site's value, then each corner's.
std::vector<float> lookUpHeights() {
  std::vector<float> heights;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::vector<cv::Point2f>& corners = facets[i];
    const std::size_t n = corners.size();
    for (std::size_t j = 0; j < n; ++j) {
      const float site = altitudes[centers[i]];
      const float u = altitudes[corners[j]];
      altitudes[corners[(j + n - 1) % n]];  // v: the corner before u, cyclic
      if (j == 0) heights.push_back(site);
      heights.push_back(u);
    }
  }
  return heights;
}

// infos2[site] of every cell with corners, in key order.
std::vector<float*> lookUpColours() {
  std::vector<cv::Point2f> sites;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (!facets[i].empty()) sites.push_back(centers[i]);
  }
  return lookUpAll(infos2, sites);
}

// Takes the plan from the scene state, with the corner sums' heights and the
// data preparation's tints where they were handed over.
void takePlan() {
  std::vector<float> heights = std::move(handedHeights);
  handedHeights = {};
  if (heights.empty()) heights = lookUpHeights();
  std::vector<Tint> tints = std::move(handedTints);
  handedTints = {};
  if (tints.empty()) tints = drawTints(facets.size());
  assert(tints.size() >= facets.size());
  const std::vector<float*> colours = lookUpColours();

  plan.cells.clear();
  plan.corners.clear();
  plan.corners.reserve(static_cast<std::size_t>(sss / 36 - 4));
  const float* height = heights.data();
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::vector<cv::Point2f>& corners = facets[i];
    if (corners.empty()) continue;
    const cv::Point2f site = centers[i];
    plan.cells.push_back({site.x / w, site.y / w, *height++, *colours[plan.cells.size()],
                          tints[i].red, tints[i].green, static_cast<uint32_t>(corners.size())});
    for (const cv::Point2f& corner : corners) {
      plan.corners.push_back({corner.x / w, corner.y / w, *height++});
    }
  }
  plan.taken = true;
}

void putTriangle(int64_t t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                 float grey, const glm::vec3& tint) {
  // The triangle runs clockwise seen from above when the corners run
  // counter-clockwise, so the negated cross product points up.
  const glm::vec3 normal = -glm::normalize(glm::cross(p1 - p0, p2 - p0));
  float* position = g_vertex_buffer_data + 9 * t;
  float* colour = g_vertex_color_data + 9 * t;
  float* normals = g_vertex_normal_data + 9 * t;
  putVertex(position + 0, p0);
  putVertex(position + 3, p1);
  putVertex(position + 6, p2);
  putVertex(colour + 0, glm::vec3(grey));
  putVertex(colour + 3, tint);
  putVertex(colour + 6, tint);
  putVertex(normals + 0, normal);
  putVertex(normals + 3, normal);
  putVertex(normals + 6, normal);
}

}  // namespace

void updateRepr(float heightScale, float colorScale) {
  if (!plan.taken) takePlan();

  // Per cell a fan around its site: triangle j is (site, corner j, corner j - 1).
  int64_t t = 0;
  const PlanCorner* corners = plan.corners.data();
  for (const PlanCell& cell : plan.cells) {
    const glm::vec3 p0(cell.x, cell.y, heightScale * cell.height);
    const float grey = colorScale * cell.colour;
    const glm::vec3 tint(cell.red, cell.green, tintChannel(0));
    const uint32_t n = cell.cornerCount;
    for (uint32_t j = 0; j < n; ++j, ++t) {
      const PlanCorner& u = corners[j];
      const PlanCorner& v = corners[j == 0 ? n - 1 : j - 1];
      const glm::vec3 p1(u.x, u.y, cornerHeight(heightScale, u.sum));
      const glm::vec3 p2(v.x, v.y, cornerHeight(heightScale, v.sum));
      putTriangle(t, p0, p1, p2, grey, tint);
    }
    corners += n;
  }

  // The sea quad; its normals were set once when the arrays were allocated.
  for (int k = 0; k < 4; ++k, ++t) {
    float* position = g_vertex_buffer_data + 9 * t;
    float* colour = g_vertex_color_data + 9 * t;
    for (int v = 0; v < 3; ++v) {
      putVertex(position + 3 * v, glm::vec3(seaQuad[k][2 * v], seaQuad[k][2 * v + 1], 0.0f));
      putVertex(colour + 3 * v, glm::vec3(0.0f, 0.0f, v == 0 ? seaCentreBlue : seaRimBlue));
    }
  }

  // Reseeding the generator per cell leaves it seeded with the last cell's
  // index, two values drawn.
  if (!facets.empty()) {
    std::srand(static_cast<unsigned int>(facets.size() - 1));
    std::rand();
    std::rand();
  }
}

std::vector<Tint> drawTints(std::size_t count) {
  // The C library's rand is random on a global state of 31 words, and srand
  // is srandom; the reentrant forms on a state of the same size (128 bytes)
  // draw the same values.
  int32_t words[32];
  random_data state{};
  initstate_r(1, reinterpret_cast<char*>(words), sizeof words, &state);
  std::vector<Tint> tints(count);
  for (std::size_t i = 0; i < count; ++i) {
    srandom_r(static_cast<unsigned int>(i), &state);
    int32_t r1 = 0, r2 = 0;
    random_r(&state, &r1);
    random_r(&state, &r2);
    tints[i] = {tintChannel(r1 % 256), tintChannel(r2 % 256)};
  }
  return tints;
}

void forgetMeshNotes() {
  plan.taken = false;
  handedHeights = {};
  handedTints = {};
}

void handOverTints(std::vector<Tint> tints) {
  plan.taken = false;
  handedTints = std::move(tints);
}

void handOverHeights(std::vector<float> heights) {
  plan.taken = false;
  handedHeights = std::move(heights);
}
