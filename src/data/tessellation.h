// Voronoi tessellation, the last stretch of the data preparation: inserts the
// normalised sites into the subdivision, takes `facets` and `centers`, sums the
// altitudes of the cells meeting at each corner into `altitudes`, and reads
// out, per cell and per distinct corner, the values the relief mesh is made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <opencv2/core/types.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

// Inserts `normSites` in order, takes the facet list into `facets` and
// `centers`, and prints the count line. Nothing needs the subdivision after
// its facet list: it is left empty, its memory given back. An OpenCV error
// throws std::runtime_error with its message on one line.
void tessellateSites(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites);

// The corners of all cells together, a corner shared by three cells counted
// three times: one triangle each in the vertex arrays.
std::size_t cornerCount();

// The values of the cells with corners, in the order of `facets`, and of
// their distinct corners. Two listings of a corner are one corner when they
// name one entry of `altitudes` with the same bits (0 and -0 name one entry
// at two positions); corners are numbered in the order first listed.
struct CellValues {
  std::vector<float> siteHeights;     // altitudes[site]
  std::vector<float> siteColours;     // infos2[site]
  std::vector<uint32_t> cellCorners;  // per corner of each cell, in order: its number
  std::vector<cv::Point2f> corners;   // the distinct corners
  std::vector<float> cornerSums;      // altitudes[corner] of each
};

// Each corner gathers the altitudes of the sites of all cells that list it:
// per corner of each cell, in cell order, altitudes[corner] becomes
// altitudes[corner] + altitudes[site], its first read creating it with 0.
// Then the values of the cells and corners as the sums leave them.
CellValues sumCorners();

// The values as the scene state holds them, without sums, for cells and maps
// made or changed by hand: looked up as a rebuild triangle by triangle looks
// them up (altitudes of the site, corner j and corner j - 1, then infos2 of
// the site), so that missing entries come in under the same keys.
CellValues lookUpCellValues();
