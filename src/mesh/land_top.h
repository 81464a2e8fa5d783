// The top and the bottom of the land solid as constrained Delaunay
// triangulations (CGAL) on the print's grid: the footprint's rings as
// constraints, and inside them the corners and edges of the land pieces (the
// cell fans cut at the sea plane), so that the printed top shows the
// viewer's cells; the land told from the sea by its nesting in the rings;
// where land meets land at a single vertex (a non-manifold vertex), all but
// the largest fan there cut away. Reads the footprint and the pieces; the
// land solid extrudes what it returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "mesh/land_footprint.h"

// A point of the top that the triangulation is given, with its height in
// millimetres above the bottom.
struct TopPoint {
  GridPoint at;
  double height;
};

// A flat top: points on a ring of constraints, all at `height`; every vertex
// within `radius` grid steps of `centre` is set to that height, and none of
// the top stands higher.
struct FlatTop {
  GridPoint centre;
  double radius = 0.0;
  std::vector<GridPoint> ring;  // counter-clockwise
  double height = 0.0;
};

using Facet = std::array<uint32_t, 3>;

struct LandTop {
  std::vector<GridPoint> at;   // per vertex
  std::vector<double> height;  // per vertex, millimetres above the bottom
  std::vector<Facet> top;      // counter-clockwise seen from above
  std::vector<Facet> bottom;   // of the coast's vertices only, counter-clockwise seen from above
  std::vector<std::array<uint32_t, 2>> coast;  // the top's boundary edges, land on the left
  std::size_t parts = 0;                       // connected parts of the top
};

// Triangulates the land inside `rings` with the `edges` between `points`
// inside it (what lies outside is left out), a vertex that no point gave
// taking the height `heightAt` gives it. An edge that rounding to the grid
// laid across a ring or an edge before it is left out. A ring crossing
// another throws (CGAL's Intersection_of_constraints_exception): the rings
// are strictly simple.
LandTop triangulateLand(const Rings& rings, const std::vector<TopPoint>& points,
                        const std::vector<std::array<uint32_t, 2>>& edges,
                        const std::function<double(const GridPoint&)>& heightAt,
                        const FlatTop* flat);
