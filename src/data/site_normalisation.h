// Site normalisation, the third stretch of readData: sorts the raw sites, scales
// them into the square of side `w` behind one seed point, drops consecutive
// duplicates, and lists the copies of each accepted site's values in `altitudes`
// and `infos2` from its raw to its scaled position.
#pragma once

#include <opencv2/core/types.hpp>
#include <vector>

#include "data/raw_sites.h"

// An accepted site: its values in `altitudes` and `infos2` go from its raw
// position to its scaled one.
struct SiteCopy {
  cv::Point2f raw, scaled;
};

// Fills `normSites` (the seed point first) from `rawSites`, which holds at
// least one site and which it sorts in place with sitesOrdered, and prints a
// warning line per dropped duplicate and a closing line. Returns the accepted
// sites' copies, in order, for copySiteValues. Throws std::runtime_error,
// before the seed point is taken, when `box` cannot scale the sites (zero or
// overflowing width or height).
std::vector<SiteCopy> normaliseSites(std::vector<cv::Point2f>& rawSites, const BoundingBox& box,
                                     std::vector<cv::Point2f>& normSites);

// Per copy in order: altitudes[raw] is read and stored at altitudes[scaled],
// then the same in infos2 (the later site wins where two share a scaled
// position). The subdivision needs neither map, so the tessellation runs this
// beside it.
void copySiteValues(const std::vector<SiteCopy>& copies);

// A raw site's position in the square of side w: its place in `box` scaled
// by siteScaled on each axis, as normaliseSites scales it.
cv::Point2f scaledSite(const cv::Point2f& raw, const BoundingBox& box);

// The two scalings of a quotient t in [0, 1], in double precision, rounded to float.
float seedScaled(float t);  // (0.1 + t) * 0.8 * w: 80 to 880
float siteScaled(float t);  // (0.1 + 0.8 * t) * w: 100 to 900
