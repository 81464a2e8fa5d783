/*
 * Splits convex polygons, held as indices into one growing point list, by axis-aligned planes. A
 * cut measures each corner's signed distance to the plane, hands an undivided polygon on whole,
 * and otherwise walks its edges to build both parts. Points made on divided edges are appended and
 * remembered per plane and edge, so neighbouring polygons cut by the same plane share indices.
 */
#include "mesh/polygon_clip.h"

#include <algorithm>
#include <utility>

// An upper side has sense -1, which flips the distance: with xMax = 1, x = 0.25 gives -(0.25 - 1)
// = 0.75, so it is kept.
std::array<ClipPlane, 4> boxSides(double xMin, double xMax, double yMin, double yMax) {
  return {ClipPlane{0, xMin, 1.0}, ClipPlane{0, xMax, -1.0}, ClipPlane{1, yMin, 1.0},
          ClipPlane{1, yMax, -1.0}};
}

namespace {

double& coordinate(ClipPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
double coordinate(const ClipPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

// The sizes are read from the members, since the parameters are moved from by then; this relies on
// the members' declaration order.
PolygonClipper::PolygonClipper(std::vector<ClipPoint> points, std::vector<ClipPlane> planes)
    : points_(std::move(points)),
      given_(points_.size()),
      planes_(std::move(planes)),
      made_(planes_.size()) {}

std::size_t PolygonClipper::addPlane(const ClipPlane& plane) {
  planes_.push_back(plane);
  // Grows in step with planes_, as crossing() indexes both by k.
  made_.emplace_back();
  return planes_.size() - 1;
}

double PolygonClipper::side(uint32_t v, const ClipPlane& plane) const {
  return plane.sense * (coordinate(points_[v], plane.axis) - plane.at);
}

// The crossing of edge (a, b) with plane k, computed from the end with the
// lower index so that both polygons of the edge get the same point, and put
// on the plane exactly.
uint32_t PolygonClipper::crossing(uint32_t a, uint32_t b, std::size_t k) {
  const uint32_t lo = std::min(a, b), hi = std::max(a, b);
  const auto [it, added] =
      made_[k].try_emplace((static_cast<uint64_t>(lo) << 32) | hi, static_cast<uint32_t>(0));
  if (!added) return it->second;
  const ClipPlane& plane = planes_[k];
  const double dlo = side(lo, plane), dhi = side(hi, plane);
  // The ends lie strictly on opposite sides, so the divisor is not zero: distances -1 and 3 give t
  // = 0.25.
  const double t = dlo / (dlo - dhi);
  const ClipPoint& p = points_[lo];
  const ClipPoint& q = points_[hi];
  ClipPoint c{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
  coordinate(c, plane.axis) = plane.at;
  it->second = static_cast<uint32_t>(points_.size());
  // May reallocate points_, so p and q must not be used after it.
  points_.push_back(c);
  crossings_.push_back({lo, hi, t});
  return it->second;
}

void PolygonClipper::cut(const ClipPolygon& p, std::size_t k, ClipPolygon& kept,
                         ClipPolygon& rest) {
  // Clears the outputs before p is read, so neither may be p itself.
  kept.size = rest.size = 0;
  const ClipPlane& plane = planes_[k];
  int sign[8];
  bool in = false, out = false;
  for (uint32_t i = 0; i < p.size; ++i) {
    const double d = side(p.corner[i], plane);
    sign[i] = d > 0 ? 1 : d < 0 ? -1 : 0;
    in = in || sign[i] > 0;
    out = out || sign[i] < 0;
  }
  if (!out) {
    (in ? kept : rest) = p;
    return;
  }
  if (!in) {
    rest = p;
    return;
  }
  // A corner on the plane goes to both parts. Signs +, -, + give kept four corners and rest three,
  // both in the order of p.
  for (uint32_t i = 0; i < p.size; ++i) {
    const uint32_t j = (i + 1) % p.size;
    if (sign[i] >= 0) kept.corner[kept.size++] = p.corner[i];
    if (sign[i] <= 0) rest.corner[rest.size++] = p.corner[i];
    if (sign[i] * sign[j] < 0) {
      const uint32_t c = crossing(p.corner[i], p.corner[j], k);
      kept.corner[kept.size++] = c;
      rest.corner[rest.size++] = c;
    }
  }
}
