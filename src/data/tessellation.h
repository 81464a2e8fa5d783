// Voronoi tessellation, the last stretch of readData: inserts the normalised
// sites into the subdivision, takes `facets` and `centers`, sums the altitudes
// of the cells meeting at each corner into `altitudes`, and sizes (`sss`) and
// allocates the three vertex arrays.
#pragma once

#include <opencv2/core/types.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "data/site_normalisation.h"

// Fills the scene state's tessellation from `normSites` (inserted in order)
// and prints the count line and the allocation line. The subdivision takes
// most of the start-up and needs neither map: the site copies (copySiteValues)
// and the cells' tints, which it hands to the mesh builder, are made on a
// second thread while it runs, and done before the corner sums. The
// subdivision is left empty once its facet list is taken. An OpenCV error or
// a failed allocation throws std::runtime_error with its message.
void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites,
                       const std::vector<SiteCopy>& copies);

// Its second half, apart so that cells made by hand can go through it: the
// array size with its line, the three arrays (zeroed on a second thread, the
// sea quad's normals up), and meanwhile the corner sums, whose heights it
// hands to the mesh builder.
void sizeVertexArrays();
