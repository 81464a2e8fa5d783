#include "data/data_preparation.h"

#include <iostream>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/scene_state.h"
#include "data/site_normalisation.h"
#include "data/tessellation.h"

void readData() {
  std::cout << "readData " << std::endl;
  // The subdivision exists before either file is opened; it receives sites
  // only in the last stretch.
  const int side = static_cast<int>(w);
  cv::Subdiv2D subdiv(cv::Rect(0, 0, side, side));

  std::vector<cv::Point2f> rawSites;     // towns, then border positions, in radians
  float lonMin, lonMax, latMin, latMax;  // bounding box of all raw sites
  readCityTable(cityFileName, rawSites, lonMin, lonMax, latMin, latMax);
  readBorderFile(borderFileName, rawSites, lonMin, lonMax, latMin, latMax);

  std::vector<cv::Point2f> normSites;  // the seed point, then the scaled sites
  normaliseSites(rawSites, lonMin, lonMax, latMin, latMax, normSites);
  buildTessellation(subdiv, normSites);
}
