#include "support/scene_invariants.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "data/scene_state.h"

namespace {

// The same float: equal bits, or both NaN (a "nan" altitude flows into sums).
bool same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string text(const cv::Point2f& p) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << p.x << ", " << p.y << ")";
  return out.str();
}

std::string text(float value) {
  std::ostringstream out;
  out.precision(9);
  out << value;
  return out.str();
}

// The floats of vertex v of triangle t in one of the three arrays.
const float* at(const float* array, std::size_t t, int v) { return array + 9 * t + 3 * v; }

// The sea quad: per triangle the x, y of its three vertices; z is 0.
const float seaQuad[4][6] = {{0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
                             {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
                             {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
                             {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f}};

bool isVertex(const float* v, float x, float y, float z) {
  return same(v[0], x) && same(v[1], y) && same(v[2], z);
}

// A tint channel: 0.5 + k / 512 for k in 0..255.
bool isTintChannel(float c) {
  const float steps = (c - 0.5f) * 512.0f;  // exact for the values allowed
  return steps >= 0.0f && steps <= 255.0f && steps == std::floor(steps);
}

// A unit vector, within the rounding of a float normalisation.
bool isUnit(const float* n) {
  const double length =
      std::sqrt(static_cast<double>(n[0]) * n[0] + static_cast<double>(n[1]) * n[1] +
                static_cast<double>(n[2]) * n[2]);
  return std::fabs(length - 1.0) < 1e-5;
}

// Whether the squared length of the triangle's cross product leaves float
// range: with heights near 1e19 and above, the float normalisation overflows
// and its result means nothing, so it is not checked.
bool beyondFloatRange(const float* p0, const float* p1, const float* p2) {
  double e1[3], e2[3];
  for (int k = 0; k < 3; ++k) {
    e1[k] = static_cast<double>(p1[k]) - p0[k];
    e2[k] = static_cast<double>(p2[k]) - p0[k];
  }
  const double c[3] = {e1[1] * e2[2] - e2[1] * e1[2], e1[2] * e2[0] - e2[2] * e1[0],
                       e1[0] * e2[1] - e2[0] * e1[1]};
  return c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > 1e37;
}

// Whether a cell lists one corner more than once: OpenCV's mark of a cell in
// a degenerate stretch of the subdivision, where sites a few floats apart lie
// nearly on one line.
bool listsACornerTwice(const std::vector<cv::Point2f>& cell) {
  std::set<cv::Point2f> seen;
  for (const cv::Point2f& corner : cell) {
    if (!seen.insert(corner).second) return true;
  }
  return false;
}

}  // namespace

std::string brokenSceneInvariant() {
  std::ostringstream broken;
  if (facets.size() != centers.size()) {
    broken << facets.size() << " facets but " << centers.size() << " centers";
    return broken.str();
  }

  // In a degenerate stretch OpenCV's point location may miss that a site
  // inserted again (equal scaled positions apart in sorted order) is there
  // already, and give it a second cell; one of the two cells (or both) then
  // lists a corner twice.
  std::set<cv::Point2f> sites;
  std::map<cv::Point2f, std::size_t> cellOf;  // the first cell of each site
  for (std::size_t i = 0; i < centers.size(); ++i) {
    const cv::Point2f s = centers[i];
    if (!(s.x >= 80.0f && s.x <= 900.0f && s.y >= 80.0f && s.y <= 900.0f)) {
      broken << "site " << text(s) << " of cell " << i << " lies outside 80..900";
      return broken.str();
    }
    const auto [first, isNew] = cellOf.emplace(s, i);
    if (!isNew && !(listsACornerTwice(facets[first->second]) || listsACornerTwice(facets[i]))) {
      broken << "site " << text(s) << " of cell " << i << " is the site of cell " << first->second;
      return broken.str();
    }
    sites.insert(s);
  }

  // The corner sums, taken again in cell order from the sites' heights. Where
  // sites lie a few floats apart, OpenCV may put a corner on a site: that
  // site's entry then gathers sums too, and the scene no longer holds the
  // height it started from. Its corners and those of its own cell go
  // unchecked, as do corners on a town's raw position (keyed in infos2 too),
  // whose sums start from that town's height.
  std::vector<float> siteHeight(centers.size());
  for (std::size_t i = 0; i < centers.size(); ++i) {
    const auto entry = altitudes.find(centers[i]);
    if (entry == altitudes.end()) {
      if (facets[i].empty()) continue;  // never read, so never entered
      broken << "site " << text(centers[i]) << " of cell " << i << " has no height entry";
      return broken.str();
    }
    siteHeight[i] = entry->second;
  }
  std::map<cv::Point2f, float> sums;
  std::set<cv::Point2f> unchecked;
  int64_t corners = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    for (const cv::Point2f& corner : facets[i]) {
      if (sites.count(corner) != 0) unchecked.insert(corner);
      float& sum = sums[corner];
      sum = sum + siteHeight[i];  // single precision, in cell order
      ++corners;
    }
  }
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (unchecked.count(centers[i]) == 0) continue;
    unchecked.insert(facets[i].begin(), facets[i].end());
  }
  for (const auto& [corner, sum] : sums) {
    if (unchecked.count(corner) != 0 || infos2.count(corner) != 0) continue;
    const auto entry = altitudes.find(corner);
    if (entry == altitudes.end()) {
      broken << "corner " << text(corner) << " has no height entry";
      return broken.str();
    }
    if (!same(entry->second, sum)) {
      broken << "corner " << text(corner) << " holds " << text(entry->second)
             << " but the heights of its cells' sites sum to " << text(sum);
      return broken.str();
    }
  }

  if (sss != 36 * corners + 144) {
    broken << "sss is " << sss << " for " << corners << " corners, not " << 36 * corners + 144;
    return broken.str();
  }
  if (g_vertex_buffer_data == nullptr || g_vertex_color_data == nullptr ||
      g_vertex_normal_data == nullptr) {
    broken << "a vertex array is not allocated";
    return broken.str();
  }
  return "";
}

std::string brokenMeshInvariant() {
  std::ostringstream broken;
  int64_t corners = 0;
  for (const std::vector<cv::Point2f>& cell : facets) corners += static_cast<int64_t>(cell.size());
  if (sss != 36 * corners + 144) {
    broken << "sss is " << sss << " for " << corners << " corners, not " << 36 * corners + 144;
    return broken.str();
  }

  const float* positions = g_vertex_buffer_data;
  const float* colours = g_vertex_color_data;
  const float* normals = g_vertex_normal_data;
  std::size_t t = 0;  // running triangle
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::vector<cv::Point2f>& cell = facets[i];
    const cv::Point2f site = centers[i];
    const float* cellTint = nullptr;  // the tint of the cell's first triangle
    for (std::size_t j = 0; j < cell.size(); ++j, ++t) {
      auto triangle = [&]() -> std::ostream& {
        return broken << "triangle " << t << " (cell " << i << ", corner " << j << "): ";
      };
      // Layout: the site, corner j, corner j - 1 (the last for j = 0).
      const cv::Point2f u = cell[j], v = cell[(j + cell.size() - 1) % cell.size()];
      const float* p = at(positions, t, 0);
      if (!same(p[0], site.x / w) || !same(p[1], site.y / w) || !same(p[3], u.x / w) ||
          !same(p[4], u.y / w) || !same(p[6], v.x / w) || !same(p[7], v.y / w)) {
        triangle() << "its x, y are not those of the site, corner j and corner j - 1 over w";
        return broken.str();
      }

      const float* n = at(normals, t, 0);
      if (std::memcmp(n, n + 3, 3 * sizeof(float)) != 0 ||
          std::memcmp(n, n + 6, 3 * sizeof(float)) != 0) {
        triangle() << "its three vertices have different normals";
        return broken.str();
      }
      const bool allNan = std::isnan(n[0]) && std::isnan(n[1]) && std::isnan(n[2]);
      if (!isUnit(n) && !allNan && !beyondFloatRange(p, p + 3, p + 6)) {
        triangle() << "normal (" << text(n[0]) << ", " << text(n[1]) << ", " << text(n[2])
                   << ") is neither a unit vector nor all NaN";
        return broken.str();
      }

      const float* c = at(colours, t, 0);
      if (!same(c[0], c[1]) || !same(c[0], c[2])) {
        triangle() << "site colour (" << text(c[0]) << ", " << text(c[1]) << ", " << text(c[2])
                   << ") is not grey";
        return broken.str();
      }
      const float* tint = c + 3;
      if (!isTintChannel(tint[0]) || !isTintChannel(tint[1]) || tint[2] != 0.5f) {
        triangle() << "corner tint (" << text(tint[0]) << ", " << text(tint[1]) << ", "
                   << text(tint[2]) << ") is not (0.5 + k / 512, 0.5 + k / 512, 0.5)";
        return broken.str();
      }
      if (cellTint == nullptr) cellTint = tint;
      if (std::memcmp(tint, cellTint, 3 * sizeof(float)) != 0 ||
          std::memcmp(c + 6, cellTint, 3 * sizeof(float)) != 0) {
        triangle() << "a corner tint differs from the cell's first";
        return broken.str();
      }
    }
  }

  for (int k = 0; k < 4; ++k, ++t) {
    for (int v = 0; v < 3; ++v) {
      const float* p = at(positions, t, v);
      const float* c = at(colours, t, v);
      const float* n = at(normals, t, v);
      if (!isVertex(p, seaQuad[k][2 * v], seaQuad[k][2 * v + 1], 0.0f) ||
          !isVertex(c, 0.0f, 0.0f, v == 0 ? 0.7f : 0.1f) || !isVertex(n, 0.0f, 0.0f, 1.0f)) {
        broken << "sea quad triangle " << k << " (triangle " << t << "), vertex " << v
               << ": not the fixed position, colour or upward normal";
        return broken.str();
      }
    }
  }
  return "";
}
