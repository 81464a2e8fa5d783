#include "export/stl_export.h"

#include <sstream>

#include "export/progress.h"
#include "export/scene_preparation.h"
#include "export/stl_file.h"
#include "io/message_text.h"
#include "mesh/land_solid.h"
#include "mesh/relief_mesh.h"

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
  const LandSolid solid = buildLandSolid(cellMesh(), scales.heightScale, options);
  std::ostringstream built;
  built << "solid built: " << solid.triangles.size() << " facets, " << solid.parts
        << (solid.parts == 1 ? " part" : " parts");
  sayDone(built.str(), start);

  start = Clock::now();
  if (!writeStlFile(stl.output, solid)) return 1;
  sayDone("wrote " + printable(stl.output), start);
  return 0;
}
