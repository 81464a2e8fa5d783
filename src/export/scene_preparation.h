// The scene every subcommand starts from, made with the viewer's own code:
// readData on the data folder, the arrow keys' frames applied to the two scales
// with the viewer's key step, and updateRepr filling the vertex arrays of the
// scene state; each stretch said on standard error with its time.
#pragma once

#include <string>
#include <vector>

#include "export/export_options.h"
#include "mesh/cell_mesh.h"
#include "mesh/colour_scheme.h"

// The scales after `options.up` frames of Up, then `down` of Down, `left` of
// Left and `right` of Right, each frame's step the viewer's; a key's frames
// after its scale stops changing at its bound are not stepped, however many.
MeshScales scalesAfterKeys(const CommonOptions& options);

// Reads the data from options.dataFolder (the working folder is the same again
// afterwards), builds the mesh at scalesAfterKeys in `colouring` and returns
// those scales.
// A data folder that cannot be entered, and whatever readData throws, throws
// std::runtime_error with one line.
MeshScales prepareScene(const CommonOptions& options, MeshColouring colouring = {});

// Throws std::runtime_error "<output>: is an input of this run" when `output`
// names the town table or the border file of options.dataFolder, or one of
// `otherInputs`, under whatever name: the file would replace its own input.
void refuseInputAsOutput(const std::string& output, const CommonOptions& options,
                         const std::vector<std::string>& otherInputs = {});
