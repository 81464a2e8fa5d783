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
// laid across a ring or an edge before it is left out, or its part inside
// the rings kept. A ring crossing another throws (CGAL's
// Intersection_of_constraints_exception): the footprint's rings meet only at
// their corners.
//
// With a `flatRadius` (grid steps) above 0, the top is cut by a plane at the
// highest level found where a disc a step wider than that, near one of its
// highest vertices, still lies in its horizontal section (the height at its
// centre less the radius times the steepest slope on it, or its lowest
// corner): a ring of constraints at `flatRadius` makes what lies inside it
// flat at that level, corners on the rim of the land above the level keep
// the faces that rise across it to a band a step wide, and every vertex
// above it is lowered to it. So every horizontal section of the solid holds
// that ring, a slicer's every layer holds something to print, and what is
// cut off is what stood above the level.
LandTop triangulateLand(const Rings& rings, const std::vector<TopPoint>& points,
                        const std::vector<std::array<uint32_t, 2>>& edges,
                        const std::function<double(const GridPoint&)>& heightAt, double flatRadius);
