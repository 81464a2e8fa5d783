// Border file reader, the second stretch of readData: the border vertices of a
// GeoJSON text, picked out by scanning for "[", "," and "]", join the raw sites
// in radians with the sunk height -0.25 in `altitudes` and widen the bounding box.
#pragma once

#include <istream>
#include <opencv2/core/types.hpp>
#include <vector>

#include "data/raw_sites.h"

// Reads the border file at `path` (a missing file gives no position), appends
// its positions to `rawSites`, widens `box` (which the town table reader has
// widened before), then prints the three summary lines. Malformed input throws
// std::runtime_error "<file>: position P: <what is wrong>"; the positions
// before it stay stored. A file that is there but cannot be read throws as
// openDataFile says; one that is there and holds no position is read as no
// border, which standard error says: "<file>: no position: the map has no sea
// border".
void readBorderFile(const char* path, std::vector<cv::Point2f>& rawSites, BoundingBox& box);

// The same from the text of `in` (a failed stream reads as a missing file), `name`
// standing for the file in the messages: the path version opens the file and
// reads it through this one.
void readBorderFile(std::istream& in, const char* name, std::vector<cv::Point2f>& rawSites,
                    BoundingBox& box);
