// Invariants of a prepared scene and of the mesh built from it, checked over
// whole outputs by the unit tests (fixtures, shipped data, synthetic sets) and
// by the fuzz targets. Each check reads the scene state and changes nothing.
#pragma once

#include <string>

// After readData: facets and centers match, every site is in one cell only and
// inside the square's 80..900, every corner holds the sum of the heights of the
// sites of the cells that list it, and the arrays are sized and allocated.
// Returns "" when all hold, else a one-line description of the first broken one.
std::string brokenSceneInvariant();

// After updateRepr: each facet triangle is its cell's site and two consecutive
// corners, its normal unit or all NaN, its corner tint a multiple of 1/512 the
// same over the cell, its site grey; then the fixed sea quad. "" when all hold.
std::string brokenMeshInvariant();
