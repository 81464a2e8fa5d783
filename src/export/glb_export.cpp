/*
 * Runs the glb stages in order, from the check of the output's name through the prepared scene to
 * the written file, whose counts fill the closing progress line.
 */
#include "export/glb_export.h"

#include <sstream>

#include "export/progress.h"
#include "export/scene_preparation.h"
#include "io/message_text.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

int exportGlb(const CommonOptions& common, const GlbOptions& glb) {
  refuseInputAsOutput(glb.output, common);
  const MeshScales scales = prepareScene(common, glb.colouring);

  const Clock::time_point start = Clock::now();
  // siteBox() and cellMesh() take no arguments and read the scene as prepared, so both must come
  // after prepareScene.
  const ModelProportions proportions = modelProportions(siteBox(), glb.square);
  const GlbFile file =
      writeGlb(glb.output, cellMesh(), scales, glb.widthMetres, proportions, glb.colouring);
  std::ostringstream written;
  // The counts need not add up to the cells' fans: a fan triangle clipped to four corners gives
  // two land triangles, while one wholly outside adds one to beyond.
  written << "written " << printable(glb.output) << ": " << file.landTriangles << " land and "
          << file.seaTriangles << " sea triangles, " << file.leftOut << " of zero area left out, "
          << file.beyond << " beyond the sea quad, " << file.landVertices
          << " land vertices, the map " << glb.widthMetres * proportions.eastWest << " m wide and "
          << glb.widthMetres * proportions.northSouth << " m long";
  sayDone(written.str(), start);
  return 0;
}
