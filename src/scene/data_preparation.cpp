#include "scene/data_preparation.h"

#include <iostream>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/raw_sites.h"
#include "data/scene_state.h"
#include "data/site_normalisation.h"
#include "data/tessellation.h"

void readData() {
  std::cout << "readData " << std::endl;
  // The subdivision exists before either file is opened; it receives sites
  // only in the last stretch.
  const int side = static_cast<int>(w);
  cv::Subdiv2D subdiv(cv::Rect(0, 0, side, side));

  std::vector<cv::Point2f> rawSites;  // towns, then border positions, in radians
  BoundingBox box;                    // of all raw sites
  readCityTable(cityFileName, rawSites, box);
  readBorderFile(borderFileName, rawSites, box);
  // The seed point is taken from the first site.
  if (rawSites.empty()) {
    throw std::runtime_error(std::string("no site: neither ") + cityFileName + " nor " +
                             borderFileName + " gave a position");
  }

  std::vector<cv::Point2f> normSites;  // the seed point, then the scaled sites
  const std::vector<SiteCopy> copies = normaliseSites(rawSites, box, normSites);
  buildTessellation(subdiv, normSites, copies);
}
