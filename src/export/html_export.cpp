#include "export/html_export.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "annotation/legend.h"
#include "annotation/text.h"
#include "annotation/town_labels.h"
#include "drawing/camera.h"
#include "export/glb_file.h"
#include "export/picture_annotation.h"
#include "export/progress.h"
#include "export/scene_preparation.h"
#include "io/message_text.h"
#include "io/output_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/visible_land.h"
#include "scene/data_preparation.h"

namespace {

// The page's towns: the `count` largest of the last readData, at the mesh's
// `scales` in the glb file's frame; a name that no face holds whole is left
// out, as the pictures leave it out, and said.
std::vector<PageTown> pageTowns(int count, MeshScales scales, const ModelProportions& shape) {
  if (count == 0) return {};
  const Clock::time_point start = Clock::now();
  const TextSetter setter;
  std::vector<PageTown> towns;
  std::vector<std::string> unset;
  const std::vector<std::size_t> largest = largestTowns(townSites(), count);
  for (const std::size_t i : largest) {
    const TownSite& town = townSites()[i];
    if (!setter.holds(town.name)) {
      unset.push_back(town.name);
      continue;
    }
    // The site's height as the fans have it: the float product.
    const glm::dvec3 at =
        placedPoint({town.x, town.y, scales.heightScale * town.height}, defaultWidthMetres, shape);
    towns.push_back({town.name, {at.x, at.y, at.z}});
  }
  std::string said =
      "labels: the names of the " + std::to_string(largest.size()) + " largest towns on the page";
  if (!unset.empty()) {
    said += "; " + std::to_string(unset.size()) +
            " left out whose names no font holds whole: " + quotedList(unset);
  }
  sayDone(said, start);
  return towns;
}

// The page's legend of `content`: the pictures' texts and key, and the
// ground's metres per metre of the glb file, along each axis.
PageLegend pageLegend(const LegendContent& content) {
  PageLegend legend;
  legend.exaggeration = exaggerationText(content.shape, content.heightScale);
  legend.sources = legendAttribution;
  legend.miles = content.miles;
  const glm::dvec3 east = placedPoint({1, 0, 0}, defaultWidthMetres, content.shape) -
                          placedPoint({0, 0, 0}, defaultWidthMetres, content.shape);
  const glm::dvec3 north = placedPoint({0, 1, 0}, defaultWidthMetres, content.shape) -
                           placedPoint({0, 0, 0}, defaultWidthMetres, content.shape);
  legend.groundEast = content.shape.groundEastWest / glm::length(east);
  legend.groundNorth = content.shape.groundNorthSouth / glm::length(north);
  const ColourKey key = colourKey(content);
  legend.heading = key.heading;
  const auto css = [](Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red, c.green, c.blue);
    return std::string(text);
  };
  constexpr int stops = 33;
  for (int k = 0; k < stops; ++k) legend.ramp.push_back(css(key.colour(k / (stops - 1.0))));
  legend.ticks = key.ticks;
  if (key.sea) legend.sea = css(key.seaColour);
  return legend;
}

}  // namespace

int exportHtml(const CommonOptions& common, const HtmlOptions& html) {
  const bool annotated = html.labels > 0 || html.legend.on;
  refuseInputAsOutput(html.output, common, pageModuleFiles(html.threeFolder, annotated));

  // three.js first: a missing package is said before the data is read.
  Clock::time_point start = Clock::now();
  const PageModules modules = pageModules(html.threeFolder, annotated);
  sayDone("three.js " + printable(modules.version) + " read from " + printable(html.threeFolder),
          start);

  const MeshScales scales = prepareScene(common, html.colouring);

  const ModelProportions shape = modelProportions(siteBox(), html.view.square);
  const std::vector<PageTown> towns = pageTowns(html.labels, scales, shape);
  const LegendContent content =
      legendContent(common.dataFolder, html.legend, html.colouring, shape, scales);
  const PageLegend legend = pageLegend(content);
  const PageAnnotation annotation = pageAnnotation(towns, html.legend.on ? &legend : nullptr);

  start = Clock::now();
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
  const std::string& title = content.title;
  std::string page = htmlPage(title, glb.bytes, view, modules, annotation);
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
