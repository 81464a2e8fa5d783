// Binary STL files of a land solid: an 80-byte header, the facet count, then per
// facet its unit normal and its three corners, all little-endian 32-bit floats,
// and a zero attribute word. Slicers read the units as millimetres.
#pragma once

#include <string>

#include "mesh/land_solid.h"

// The whole file's bytes. Each normal is computed from the corners as they are
// written (floats), in double precision, and rounded once.
std::string stlBytes(const LandSolid& solid);

// Writes stlBytes(solid) to `path`, whole or not at all (writeWholeFile). On
// failure says so in one line on standard error ("path: cannot be written:
// reason"), leaves no file behind and returns false.
bool writeStlFile(const std::string& path, const LandSolid& solid);
