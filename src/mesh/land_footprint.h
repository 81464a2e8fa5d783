// The land's footprint on the print's grid: the boundary of the land pieces
// (the cell fans cut at the sea plane and the square) rounded to the grid,
// united, opened by half the smallest feature and made valid (no two edges
// across each other), as integer polygons. Reads the clipped pieces; the land solid triangulates
// what it returns.
//
// The union and the opening on Clipper 1 (libpolyclipping): its offset takes
// round joins to a stated arc tolerance and a radius in fractions of a step,
// so that the opening is one by a disc, as a nozzle draws (Boost.Polygon's
// resize takes whole steps). Clipper's output is not guaranteed valid,
// though: its rounding of the points it makes can leave two edges a hair
// across each other (its option for strictly simple rings did not prevent it
// on the fuzz target's inputs). The last union is Boost.Polygon's, which
// snaps the points it makes to the grid together with every edge through
// their grid cell (snap rounding), so that edges meet only at their ends.
#pragma once

#include <array>
#include <cstdint>
#include <polyclipping/clipper.hpp>
#include <vector>

#include "mesh/polygon_clip.h"

// The grid's step in millimetres: the power of two at or above the 0.05 mm
// that a slicer keeps between corners, so that two distinct grid points are
// that far apart, and single precision holds every grid point of a print up
// to 1000 mm exactly.
constexpr double gridStepMm = 0x1p-4;

using GridPoint = ClipperLib::IntPoint;
using Rings = ClipperLib::Paths;

// The edges of `pieces` (convex polygons of point indices), each once, and
// the closed loops along their boundary: of every edge that no other piece
// runs the other way, with the land on its left. Where loops meet at a
// point, which continues which is arbitrary.
struct PieceEdges {
  std::vector<std::array<uint32_t, 2>> edges;
  std::vector<std::vector<uint32_t>> loops;
};
PieceEdges pieceEdges(const std::vector<ClipPolygon>& pieces);

// Where the map lies on the grid: grid x = (map x - originX) * unitsPerMap.
struct GridFrame {
  double originX = 0.0, originY = 0.0;
  double unitsPerMap = 1.0;
  GridPoint round(double x, double y) const;
};

// The rings' bounding box in grid steps; all zero for no rings.
struct GridBox {
  ClipperLib::cInt xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
GridBox boxOf(const Rings& rings);

// The land inside `loops` (of `points`) on the grid of `frame`, within `box`:
// the part where they wind positively, opened by `openingSteps` grid steps
// (shrunk by it, grown back by it, with round joins), so that every part,
// neck and spit narrower than twice that goes: rings whose edges meet only at
// their ends, outer ones and holes (rings may share a corner).
Rings landFootprint(const std::vector<ClipPoint>& points,
                    const std::vector<std::vector<uint32_t>>& loops, const GridFrame& frame,
                    const GridBox& box, double openingSteps);
