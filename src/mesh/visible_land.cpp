#include "mesh/visible_land.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_3.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// A triangle cut by the five planes. A cut keeps at most every corner and adds
// at most one per edge, so 3 corners become at most 6, 12, 24, 48, then 96
// (exactly, a convex polygon gains at most one corner a cut, but rounding may
// bend a nearly flat one).
struct Polygon {
  std::array<glm::dvec3, 96> corner;
  int count = 0;
};

// The part of `polygon` where side(p) >= 0, side being an affine function:
// each edge that crosses the plane is cut where side is 0 (Sutherland and
// Hodgman's step for one plane).
template <typename Side>
Polygon cutBy(const Polygon& polygon, Side side) {
  Polygon kept;
  for (int i = 0; i < polygon.count; ++i) {
    const glm::dvec3& a = polygon.corner[i];
    const glm::dvec3& b = polygon.corner[(i + 1) % polygon.count];
    const double sa = side(a), sb = side(b);
    if (sa >= 0) kept.corner[kept.count++] = a;
    if ((sa >= 0) != (sb >= 0)) kept.corner[kept.count++] = a + (b - a) * (sa / (sa - sb));
  }
  return kept;
}

// Whether a point lies on the kept side of the five planes.
bool inside(const glm::dvec3& c) {
  return c.z >= 0 && c.x - seaRimLow >= 0 && seaRimHigh - c.x >= 0 && c.y - seaRimLow >= 0 &&
         seaRimHigh - c.y >= 0;
}

}  // namespace

void forEachVisibleLandPolygon(const CellMesh& mesh, MeshScales scales,
                               const std::function<void(const glm::dvec3*, int)>& visit) {
  forEachFanTriangle(
      mesh, scales, NoColours(), [&](Four site, Four corner, Four previous, Four, int, int, int) {
        // The land is the cells whose site stands above the sea; a border cell's
        // corner may poke above it beside a high town, a sliver that no pixel
        // shows, and the outer cells touch it with their far corners at sum 0.
        if (!(site[2] > 0)) return;
        const glm::dvec3 corners[3] = {glm::dvec3(vec3Of(site)), glm::dvec3(vec3Of(corner)),
                                       glm::dvec3(vec3Of(previous))};
        // Most of the land lies inside all five planes, where
        // each cut would keep the triangle as it is.
        if (std::all_of(std::begin(corners), std::end(corners), inside)) {
          visit(corners, 3);
          return;
        }
        Polygon p;
        for (const glm::dvec3& c : corners) p.corner[p.count++] = c;
        // The vertex shader's five clip distances.
        p = cutBy(p, [](const glm::dvec3& c) { return c.z; });
        p = cutBy(p, [](const glm::dvec3& c) { return c.x - seaRimLow; });
        p = cutBy(p, [](const glm::dvec3& c) { return seaRimHigh - c.x; });
        p = cutBy(p, [](const glm::dvec3& c) { return c.y - seaRimLow; });
        p = cutBy(p, [](const glm::dvec3& c) { return seaRimHigh - c.y; });
        if (p.count > 0) visit(p.corner.data(), p.count);
      });
}

std::vector<glm::dvec3> visibleLandPoints(const CellMesh& mesh, MeshScales scales) {
  std::vector<glm::dvec3> points;
  forEachVisibleLandPolygon(mesh, scales, [&](const glm::dvec3* corners, int count) {
    points.insert(points.end(), corners, corners + count);
  });
  return points;
}

std::vector<glm::dvec3> visibleLandHull(const CellMesh& mesh, MeshScales scales) {
  using Point = CGAL::Exact_predicates_inexact_constructions_kernel::Point_3;
  std::vector<Point> points;
  for (const glm::dvec3& p : visibleLandPoints(mesh, scales)) points.emplace_back(p.x, p.y, p.z);
  std::vector<Point> corners;
  if (!points.empty()) CGAL::extreme_points_3(points, std::back_inserter(corners));
  std::vector<glm::dvec3> hull;
  hull.reserve(corners.size());
  for (const Point& c : corners) hull.emplace_back(c.x(), c.y(), c.z());
  return hull;
}
