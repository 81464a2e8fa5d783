// Data preparation: readData reads the town table and the border file from the
// working directory, leaves the scene state's maps, tessellation and vertex
// arrays complete, and hands the relief mesh builder the cell mesh made from
// them. It runs once, after the window and its context exist. The one step
// above the data and the mesh: the data layer knows nothing of the mesh.
#pragma once

#include <opencv2/core/types.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "data/city_table.h"
#include "data/raw_sites.h"
#include "data/site_normalisation.h"
#include "mesh/cell_mesh.h"

// Runs the four stretches in order: town table, border file, site
// normalisation, tessellation. Malformed input, no site at all, a site set that
// cannot be scaled, an OpenCV error or a failed allocation throws
// std::runtime_error whose message is one line; the caller decides to stop.
void readData();

// The bounding box of the raw sites (the towns and the border's positions, in
// radians) that the last readData scaled into the square; empty before it.
const BoundingBox& siteBox();

// The towns of the table that the last readData read, in file order, with
// their sites in the map's unit square; empty before it.
const std::vector<TownSite>& townSites();

// readData in `folder`, the working folder put back after it however it
// ends, so that other paths stay relative to where the program started. A
// folder that cannot be entered throws std::runtime_error "data folder
// <folder>: <reason>".
void readDataFrom(const std::string& folder);

// The tessellation stretch: the subdivision of `normSites` (inserted in
// order), then buildCellMesh. The subdivision takes most of the start-up and
// needs neither map: the site copies (copySiteValues) and the cells' tints
// are made beside it on a second thread, which ends before the corner sums.
void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites,
                       const std::vector<SiteCopy>& copies);

// Its second half, apart so that cells made by hand can go through it: the
// array size with its line and the three arrays, prepared on a second thread
// while the corner sums run; then the cell mesh from the sums and `tints`
// (one per cell of `facets` at least).
void buildCellMesh(std::vector<Tint> tints);

// The cell mesh made again from the scene state as it stands, without sums:
// whoever makes or changes the tessellation or the maps by hand after the
// data preparation (tests, tools) calls it before the next updateRepr.
void takeCellMesh();
