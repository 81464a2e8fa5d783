#include "export/scene_preparation.h"

#include <sstream>

#include "data/raw_sites.h"
#include "data/scene_state.h"
#include "drawing/camera.h"
#include "export/progress.h"
#include "io/message_text.h"
#include "io/output_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/vertex_arrays.h"
#include "scene/data_preparation.h"

MeshScales scalesAfterKeys(const CommonOptions& options) {
  // Each key is down for its frames, one key after the other in the order the
  // viewer's key step reads them; E is never down here: a picture's turn is
  // the camera's affair.
  const int frames[4] = {options.up, options.down, options.left, options.right};
  MeshScales scales;
  for (int k = 0; k < 4; ++k) {
    float& scale = scaleKeys[k].heights ? scales.heightScale : scales.colorScale;
    scale = heldScale(scale, scaleKeys[k].factor, frames[k]);
  }
  return scales;
}

MeshScales prepareScene(const CommonOptions& options, MeshColouring colouring) {
  Clock::time_point start = Clock::now();
  readDataFrom(options.dataFolder);
  std::ostringstream read;
  read << "read " << cityFileName << " and " << borderFileName << " in "
       << printable(options.dataFolder) << ", tessellated: " << facets.size() << " cells";
  sayDone(read.str(), start);

  // updateRepr writes every triangle from the two scales alone, so one call
  // at the scales the key frames reach gives the arrays that the viewer's
  // rebuild in each of those frames leaves.
  start = Clock::now();
  const MeshScales scales = scalesAfterKeys(options);
  updateRepr(scales.heightScale, scales.colorScale, colouring);
  std::ostringstream built;
  built << "mesh built: " << triangleCount() << " triangles, height scale " << scales.heightScale
        << ", colour scale " << scales.colorScale;
  if (colouring.scheme != MeshColouring().scheme || !colouring.tint) {
    built << ", colours " << schemeName(colouring.scheme)
          << (colouring.tint ? "" : " without tint");
  }
  sayDone(built.str(), start);
  return scales;
}

void refuseInputAsOutput(const std::string& output, const CommonOptions& options,
                         const std::vector<std::string>& otherInputs) {
  std::vector<std::string> inputs = otherInputs;
  inputs.push_back(options.dataFolder + "/" + cityFileName);
  inputs.push_back(options.dataFolder + "/" + borderFileName);
  if (isOneOf(output, inputs))
    throw std::runtime_error(printable(output) + ": is an input of this run");
}
