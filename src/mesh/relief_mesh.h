// Relief mesh builder: keeps the cell mesh that the data preparation hands
// over, and rewrites the position, colour and normal arrays of the scene state
// in place from it (updateRepr): one triangle per cell corner, then the four
// triangles of the sea quad. Reads nothing else of the scene state.
#pragma once

#include <cstddef>
#include <vector>

#include "mesh/cell_mesh.h"
#include "mesh/colour_scheme.h"

// The cell mesh that updateRepr, the glb file and the land solid read from
// now on, made from `inputs`; the arrays must have been allocated for its
// corners (allocateVertexArrays).
void setCellMesh(MeshInputs inputs);
const CellMesh& cellMesh();

// heightScale multiplies every height, colorScale every site colour value;
// `colouring` picks the vertices' colours (colour_scheme.h). Writes every triangle of the cell mesh
// and the sea quad's positions and colours (the sea's normals were set with the arrays), then
// leaves the standard pseudo-random generator as reseeding it once per cell of the tessellation
// would (seeded with the last cell's index, two values drawn).
void updateRepr(float heightScale, float colorScale, MeshColouring colouring = {});

// The tints of cells 0 to count - 1: cell i's from the first two values of
// the C library's generator seeded with i, drawn on a state of this call's own
// so that the standard generator is left as it is (and the data preparation
// can draw them on a second thread).
std::vector<Tint> drawTints(std::size_t count);
