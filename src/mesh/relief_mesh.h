// Relief mesh builder: rewrites the position, colour and normal arrays of the
// scene state in place from `facets`, `centers`, `altitudes` and `infos2`, one
// triangle per cell corner, then the four triangles of the sea quad.
#pragma once

// heightScale multiplies every height, colorScale every site colour value.
// Reads the maps through the inserting lookup, so it may add 0.0 entries, and
// reseeds the standard pseudo-random generator once per cell.
void updateRepr(float heightScale, float colorScale);
