// Clipping of the cell fans' triangles by planes (the sea plane, the sides of a
// square), one plane at a time, each crossing made once per edge so that the
// polygons that share an edge share its crossing point. The land solid and the
// glb file both clip with it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

struct ClipPoint {
  double x, y;  // in the plane of the map
  double z;     // the height
};

// Keeps the points where sense * (coordinate - at) >= 0; axis 0 is x, 1 is y, 2 the height.
struct ClipPlane {
  int axis;
  double at;
  double sense;
};

// The four sides of a box, each keeping the inside.
std::array<ClipPlane, 4> boxSides(double xMin, double xMax, double yMin, double yMax);

// A convex polygon of up to eight corners (a triangle cut by five planes),
// counter-clockwise as its triangle; size 0 is none.
struct ClipPolygon {
  uint32_t size = 0;
  std::array<uint32_t, 8> corner{};
};

// Where a point that the clipper made lies: on edge (a, b) at a + t (b - a).
struct Crossing {
  uint32_t a, b;
  double t;
};

class PolygonClipper {
 public:
  PolygonClipper(std::vector<ClipPoint> points, std::vector<ClipPlane> planes);

  // A plane added after the first ones; returns its number.
  std::size_t addPlane(const ClipPlane& plane);

  // Cuts `p` by plane `k`: its part on the kept side into `kept`, the rest into
  // `rest` (either may come out empty). A polygon that only touches the plane
  // stays whole on its own side; one lying in the plane goes to `rest`: land is
  // what stands above the sea plane.
  void cut(const ClipPolygon& p, std::size_t k, ClipPolygon& kept, ClipPolygon& rest);

  // The given points, then the crossings made.
  const std::vector<ClipPoint>& points() const { return points_; }
  std::size_t givenPoints() const { return given_; }
  // Per point made, from points()[givenPoints()] on: where it lies.
  const std::vector<Crossing>& crossings() const { return crossings_; }

 private:
  double side(uint32_t v, const ClipPlane& plane) const;
  uint32_t crossing(uint32_t a, uint32_t b, std::size_t k);

  std::vector<ClipPoint> points_;
  std::size_t given_;
  std::vector<ClipPlane> planes_;
  std::vector<std::unordered_map<uint64_t, uint32_t>> made_;  // per plane: edge -> its crossing
  std::vector<Crossing> crossings_;
};

// Appends the triangles of convex polygon `p` (counter-clockwise, as three
// indices each): the fan from the corner whose smallest triangle is largest,
// in `area2` (twice the signed area of three corners), so that no sliver is
// made where a wider triangle can be.
template <typename Area2>
void triangulatePolygon(const ClipPolygon& p, Area2&& area2,
                        std::vector<std::array<uint32_t, 3>>& out) {
  const uint32_t n = p.size;
  uint32_t best = 0;
  double bestArea = -1.0;
  for (uint32_t k = 0; k < n && n > 3; ++k) {
    double smallest = HUGE_VAL;
    for (uint32_t i = 1; i + 1 < n; ++i) {
      smallest = std::min(smallest, static_cast<double>(area2(p.corner[k], p.corner[(k + i) % n],
                                                              p.corner[(k + i + 1) % n])));
    }
    if (smallest > bestArea) bestArea = smallest, best = k;
  }
  for (uint32_t i = 1; i + 1 < n; ++i) {
    out.push_back({p.corner[best], p.corner[(best + i) % n], p.corner[(best + i + 1) % n]});
  }
}
