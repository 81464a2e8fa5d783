#include "export/html_export.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "drawing/camera.h"
#include "export/glb_file.h"
#include "export/progress.h"
#include "export/scene_preparation.h"
#include "io/message_text.h"
#include "io/output_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/visible_land.h"
#include "scene/data_preparation.h"

int exportHtml(const CommonOptions& common, const HtmlOptions& html) {
  refuseInputAsOutput(html.output, common, pageModuleFiles(html.threeFolder));

  // three.js first: a missing package is said before the data is read.
  Clock::time_point start = Clock::now();
  const PageModules modules = pageModules(html.threeFolder);
  sayDone("three.js " + printable(modules.version) + " read from " + printable(html.threeFolder),
          start);

  const MeshScales scales = prepareScene(common, html.colouring);

  start = Clock::now();
  const ModelProportions shape = modelProportions(siteBox(), html.view.square);
  const GlbFile glb = glbFile(cellMesh(), scales, defaultWidthMetres, shape, html.colouring);
  const Camera camera = cameraAfter(html.view.turn, html.view.tilt, html.view.zoom);
  PageView view{camera.theta, elevation(camera), camera.distance, {}};
  if (html.view.fit) {
    // The page fits its first view to the land at the window's shape.
    for (const glm::dvec3& corner : visibleLandHull(cellMesh(), scales)) {
      const glm::dvec3 placed = placedPoint(corner, defaultWidthMetres, shape);
      view.land.push_back({placed.x, placed.y, placed.z});
    }
  }
  const std::string title = mapTitle(common.dataFolder);
  std::string page = htmlPage(title, glb.bytes, view, modules);
  const std::size_t pageBytes = page.size();
  // The page's size before it is written, and a word when it is heavy.
  sayDone("page made: " + std::to_string(pageBytes) + " bytes", start);
  if (const std::string note = pageSizeNote(pageBytes); !note.empty()) {
    std::fprintf(stderr, "relief-export: %s\n", note.c_str());
  }
  start = Clock::now();
  const std::string failure = writeWholeFile(html.output, [&](OutputStream& out) {
    out.write(page);
    return std::string();
  });
  if (!failure.empty()) throw std::runtime_error(failure);
  std::ostringstream written;
  written << "written " << printable(html.output) << ": " << pageBytes << " bytes, titled "
          << quoted(title) << "; the map's glb in it: " << glb.bytes.size() << " bytes, "
          << glb.landTriangles << " land and " << glb.seaTriangles << " sea triangles";
  sayDone(written.str(), start);
  return 0;
}
