// Relief mesh builder: rewrites the position, colour and normal arrays of the
// scene state in place from `facets`, `centers`, `altitudes` and `infos2`, one
// triangle per cell corner, then the four triangles of the sea quad.
#pragma once

// heightScale multiplies every height, colorScale every site colour value.
// Reads the maps through the inserting lookup, so it may add 0.0 entries, and
// reseeds the standard pseudo-random generator once per cell. Between calls it
// keeps the map entry of every site and corner and the tint of every cell, so
// that a held arrow key rebuilds without lookups; it checks them against the
// scene state on every call.
void updateRepr(float heightScale, float colorScale);

// Drops what updateRepr keeps between calls. Whoever empties the maps (the
// entries kept would dangle) must call it; the next updateRepr starts afresh.
void forgetMeshNotes();
