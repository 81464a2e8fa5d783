// Relief mesh builder: rewrites the position, colour and normal arrays of the
// scene state in place from `facets`, `centers`, `altitudes` and `infos2`, one
// triangle per cell corner, then the four triangles of the sea quad.
#pragma once

#include <cstddef>
#include <vector>

// heightScale multiplies every height, colorScale every site colour value.
// The first call after the scene was built takes a plan of it: per cell its
// scaled site, height, colour value and tint, per corner its scaled position
// and summed altitude; its lookups add the 0.0 entries that lookups triangle
// by triangle add. Every call then writes the triangles from the plan, and
// leaves the standard pseudo-random generator as reseeding it once per cell
// would (seeded with the last cell's index, two values drawn).
void updateRepr(float heightScale, float colorScale);

// Drops the plan, so that the next updateRepr takes a new one. Whoever changes
// the tessellation or the maps after the first updateRepr calls it.
void forgetMeshNotes();

// A cell's light tint: its red and green channels (blue is 0.5).
struct Tint {
  float red, green;
};

// The tints of cells 0 to count - 1: cell i's from the first two values of
// the C library's generator seeded with i, drawn on a state of this call's own
// so that the standard generator is left as it is (and the data preparation
// can draw them on a second thread).
std::vector<Tint> drawTints(std::size_t count);

// Called by the data preparation with drawTints(n) for n at least the number
// of cells. The next plan takes its tints from these instead of drawing them.
void handOverTints(std::vector<Tint> tints);

// Called by the corner sums of the data preparation, which have looked up all
// the mesh's heights already: per cell with corners, the value of its site in
// `altitudes`, then the summed value of each of its corners. Drops the plan;
// the next updateRepr takes its heights from these instead of looking them up.
void handOverHeights(std::vector<float> heights);
