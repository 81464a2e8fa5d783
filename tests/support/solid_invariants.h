// Invariants of a land solid, checked over the whole solid by the solid's and
// the STL file's tests: what a printer's slicer and the mesh validators need of
// it, on the vertex table as it is written (floats).
#pragma once

#include <string>

#include "mesh/land_solid.h"

// Every vertex at a position of its own; every facet of three distinct corners,
// of non-zero area, its normal as a float computation finds it within 5e-4 of
// the exact one, none but the bottom's facing down; every directed edge used once and its reverse
// once; around every vertex one cycle of facets; every connected part of positive volume. Returns
// "" when all hold, else a one-line description of the first broken one.
std::string brokenSolidInvariant(const LandSolid& solid);

// The volume enclosed, in cubic millimetres (divergence theorem, double).
double solidVolume(const LandSolid& solid);

// The number of connected parts (vertices joined by facet edges).
std::size_t solidParts(const LandSolid& solid);
