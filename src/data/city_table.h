// Town table reader, the first stretch of readData: every row of the table
// becomes a raw site in radians with its height value in `altitudes` and its
// colour value in `infos2`, and widens the bounding box of all sites.
#pragma once

#include <cstdint>
#include <istream>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

#include "data/raw_sites.h"

// A town as its labels and the legend name it: the row's name (field 2), its
// population (field 7, n), its altitude in metres, its grey's divisor (field
// 8, d), and where the map has its site: its raw position, and once the sites
// are scaled its site in the map's unit square with the site's height (the
// later row's where two share it).
struct TownSite {
  std::string name;
  int32_t population;
  float altitude;
  float divisor;
  cv::Point2f raw;
  float x = 0.0f, y = 0.0f, height = 0.0f;
};

// Reads the town table at `path` (a missing file gives no town), appends the
// towns to `rawSites` in file order and widens `box` with them, then prints
// the three summary lines. The row that brings the row count to `cap` and
// every row after it are read and converted but not stored. Malformed input
// throws std::runtime_error "<file>: row R, field F: <what is wrong>" (or
// "<file>: row R: ..." for a colour value that is not finite); the rows before
// it stay stored. A file that is there but cannot be read throws as
// openDataFile says. With `towns`, each stored row is appended to it too.
void readCityTable(const char* path, std::vector<cv::Point2f>& rawSites, BoundingBox& box,
                   int32_t cap = maxCities, std::vector<TownSite>* towns = nullptr);

// The same from the text of `in` (a failed stream reads as a missing file), `name`
// standing for the file in the messages: the path version opens the file and
// reads it through this one.
void readCityTable(std::istream& in, const char* name, std::vector<cv::Point2f>& rawSites,
                   BoundingBox& box, int32_t cap = maxCities,
                   std::vector<TownSite>* towns = nullptr);
