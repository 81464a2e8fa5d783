#include "scene/data_preparation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/raw_sites.h"
#include "data/scene_state.h"
#include "data/tessellation.h"
#include "io/message_text.h"
#include "mesh/relief_mesh.h"
#include "mesh/vertex_arrays.h"

namespace {

// The cell mesh's inputs: the cells with corners with their sites, values and
// tints, the distinct corners with their sums.
MeshInputs meshInputs(CellValues values, const std::vector<Tint>& tints) {
  MeshInputs inputs;
  inputs.facetCount = facets.size();
  inputs.cells.reserve(values.siteHeights.size());
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (facets[i].empty()) continue;
    const std::size_t c = inputs.cells.size();
    inputs.cells.push_back({centers[i].x, centers[i].y, values.siteHeights[c],
                            values.siteColours[c], tints[i],
                            static_cast<uint32_t>(facets[i].size())});
  }
  inputs.corners.reserve(values.corners.size());
  for (std::size_t k = 0; k < values.corners.size(); ++k) {
    inputs.corners.push_back({values.corners[k].x, values.corners[k].y, values.cornerSums[k]});
  }
  inputs.cellCorners = std::move(values.cellCorners);
  return inputs;
}

BoundingBox lastBox;              // of the raw sites of the last readData
std::vector<TownSite> lastTowns;  // of the town table of the last readData

// Each town's site in the map's unit square, as the cell mesh has it, and
// the height stored there.
void placeTowns(std::vector<TownSite>& towns, const BoundingBox& box) {
  for (TownSite& town : towns) {
    const cv::Point2f scaled = scaledSite(town.raw, box);
    town.x = scaled.x / w;
    town.y = scaled.y / w;
    const auto stored = altitudes.find(scaled);
    town.height = stored == altitudes.end() ? 0.0f : stored->second;
  }
}

}  // namespace

const BoundingBox& siteBox() { return lastBox; }

const std::vector<TownSite>& townSites() { return lastTowns; }

void readData() {
  std::cout << "readData " << std::endl;
  lastTowns.clear();
  // The subdivision exists before either file is opened; it receives sites
  // only in the last stretch.
  const int side = static_cast<int>(w);
  cv::Subdiv2D subdiv(cv::Rect(0, 0, side, side));

  std::vector<cv::Point2f> rawSites;  // towns, then border positions, in radians
  BoundingBox box;                    // of all raw sites
  std::vector<TownSite> towns;        // the table's rows, for their names
  readCityTable(cityFileName, rawSites, box, maxCities, &towns);
  readBorderFile(borderFileName, rawSites, box);
  // The seed point is taken from the first site.
  if (rawSites.empty()) {
    throw std::runtime_error(std::string("no site: neither ") + cityFileName + " nor " +
                             borderFileName + " gave a position");
  }

  std::vector<cv::Point2f> normSites;  // the seed point, then the scaled sites
  const std::vector<SiteCopy> copies = normaliseSites(rawSites, box, normSites);
  lastBox = box;
  buildTessellation(subdiv, normSites, copies);
  placeTowns(towns, box);
  lastTowns = std::move(towns);
}

void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites,
                       const std::vector<SiteCopy>& copies) {
  // A cell's tint depends only on its index, and there are at most as many
  // cells as sites.
  std::future<std::vector<Tint>> beside = std::async(std::launch::async, [&] {
    copySiteValues(copies);
    return drawTints(normSites.size());
  });
  tessellateSites(subdiv, normSites);
  buildCellMesh(beside.get());
}

void buildCellMesh(std::vector<Tint> tints) {
  allocateVertexArrays(cornerCount());
  // The first write to each page of a fresh array costs a page fault, about
  // half of what the first updateRepr took: a second thread takes them all
  // while the corner sums run.
  std::future<void> prepared = std::async(std::launch::async, prepareVertexArrays);
  CellValues values = sumCorners();
  prepared.get();
  setCellMesh(meshInputs(std::move(values), tints));
}

void takeCellMesh() { setCellMesh(meshInputs(lookUpCellValues(), drawTints(facets.size()))); }

void readDataFrom(const std::string& folder) {
  const int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0) throw std::runtime_error(std::string("working folder: ") + std::strerror(errno));
  if (chdir(folder.c_str()) != 0) {
    const int reason = errno;
    close(here);
    throw std::runtime_error("data folder " + printable(folder) + ": " + std::strerror(reason));
  }
  try {
    readData();
  } catch (...) {
    if (fchdir(here) != 0) {
      // The error in hand is the one to say; the program ends with it.
    }
    close(here);
    throw;
  }
  const bool back = fchdir(here) == 0;
  const int reason = errno;
  close(here);
  if (!back) throw std::runtime_error(std::string("working folder: ") + std::strerror(reason));
}
