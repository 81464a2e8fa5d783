/*
 * Builds a printable solid from the prepared scene and writes it as an STL file. prepareScene has
 * to run first, because siteBox and cellMesh take no arguments and rely on the data it has read.
 */
#include "export/stl_export.h"

#include <algorithm>
#include <sstream>

#include "export/progress.h"
#include "export/scene_preparation.h"
#include "export/stl_file.h"
#include "io/message_text.h"
#include "mesh/land_solid.h"
#include "mesh/model_proportions.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

int exportStl(const CommonOptions& common, const StlOptions& stl) {
  refuseInputAsOutput(stl.output, common);
  const MeshScales scales = prepareScene(common);

  Clock::time_point start = Clock::now();
  LandSolidOptions options;
  options.seaLevel = stl.seaLevel;
  options.widthMm = stl.widthMm;
  options.baseMm = stl.baseMm;
  options.minFeatureMm = stl.minFeatureMm;
  options.plate = stl.plate;
  // The same proportions shape the solid and go into the exaggeration said below, so the message
  // matches the model.
  const ModelProportions proportions = modelProportions(siteBox(), stl.square);
  options.eastWest = proportions.eastWest;
  options.northSouth = proportions.northSouth;
  const LandSolid solid = buildLandSolid(cellMesh(), scales.heightScale, options);
  std::ostringstream built;
  float size[2] = {0.0f, 0.0f};  // the box starts at x = y = 0
  for (const auto& v : solid.vertices) {
    size[0] = std::max(size[0], v[0]);
    size[1] = std::max(size[1], v[1]);
  }
  built << "solid built: " << solid.triangles.size() << " facets, " << solid.parts
        << (solid.parts == 1 ? " part" : " parts") << ", " << size[0] << " x " << size[1] << " mm, "
        << exaggerationLine(proportions, scales.heightScale);
  sayDone(built.str(), start);

  start = Clock::now();
  // writeStlFile has already said why it failed, so only the exit status is left to give.
  if (!writeStlFile(stl.output, solid)) return 1;
  sayDone("wrote " + printable(stl.output), start);
  return 0;
}
