// Land solid for 3D printing: the relief surface of the cell fans of the cell
// mesh, at a height scale, where it stands above a sea plane, clipped to the
// map's unit square and closed by vertical walls down to a flat bottom; every
// vertex on a grid of 1/16 mm, nothing thinner than the smallest feature (a
// printer's nozzle) anywhere, the highest peak cut flat where it gets thinner.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh/cell_mesh.h"

struct LandSolidOptions {
  float seaLevel = 0.0f;      // height of the sea plane, in the map's units (the sea quad is at 0)
  double widthMm = 150.0;     // length of the land's longest extent, x or y, in millimetres, to 0.1
  double baseMm = 2.0;        // depth of the flat bottom below the sea plane, in millimetres
  double minFeatureMm = 0.4;  // nothing thinner than this anywhere (a nozzle's width)
  bool plate = false;         // all land on one rectangular plate instead of one solid per region
  // The map unit's lengths east-west (x) and north-south (y) beside a unit of
  // height: 1 and 1 keep the viewer's square.
  double eastWest = 1.0;
  double northSouth = 1.0;
};

// The shortest edge a solid has, in millimetres.
constexpr double shortestEdgeMm = 0.01;

// Vertices in millimetres: x east, y north, z up, the bottom at z = 0 and the sea
// plane at z = baseMm, the land's bounding box starting at x = y = 0. Every
// triangle runs counter-clockwise seen from outside the solid.
struct LandSolid {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<uint32_t, 3>> triangles;
  std::size_t parts = 0;  // separate solids: one per land region, one with a plate
  double scale = 0.0;     // millimetres per unit of the map's square
  double originX = 0.0;   // the map position at x = 0 mm
  double originY = 0.0;   // the map position at y = 0 mm
  // Millimetres per map unit east-west is scale times options.eastWest, and
  // north-south scale times options.northSouth.
};

// Builds the solid from the cell fans of `mesh` (the sea quad is left out),
// their heights times `heightScale` as the viewer's arrays have them. Throws
// std::runtime_error when no part of the surface stands above the sea plane,
// when what stands above it is all thinner than options.minFeatureMm, and
// when the heights overflow single precision.
LandSolid buildLandSolid(const CellMesh& mesh, float heightScale, const LandSolidOptions& options);
