// The land as a frame shows it: the parts of the cell fans that stand at or
// above the sea and within the sea quad's rim, cut as the vertex shader's clip
// planes cut them. Read from the cell mesh at given scales, in the map's units;
// the fit of a picture's camera frames the corners of their convex hull.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <vector>

#include "mesh/cell_mesh.h"

// The sea quad's rim on both axes, in the map's units: nothing beyond it is drawn.
constexpr float seaRimLow = -0.5f;
constexpr float seaRimHigh = 1.5f;

// Calls visit(corners, count) with each fan triangle of every cell whose site
// stands above the sea, cut to the box above the sea quad (x and y within the
// rim, heights from 0 up): a convex polygon of `count` corners, in the order
// of its triangle. A triangle cut away whole is not visited.
void forEachVisibleLandPolygon(const CellMesh& mesh, MeshScales scales,
                               const std::function<void(const glm::dvec3* corners, int count)>& visit);

// The corners of the fan triangles of every cell whose site stands above the
// sea, cut to the box above the sea quad (x and y within the rim, heights from
// 0 up). Each cut triangle is the convex hull of
// its corners here, so whatever frames these points frames the land as drawn.
// Empty when no site stands above the sea.
std::vector<glm::dvec3> visibleLandPoints(const CellMesh& mesh, MeshScales scales);

// The points of visibleLandPoints that are corners of their convex hull
// (CGAL's, on exact predicates, so each is one of the points as it was):
// whatever frames them frames every point, from any side. A few hundred
// points for a country, where the land has a few hundred thousand, so that a
// turn can be fitted frame by frame and a web page can carry them. Empty
// when no site stands above the sea.
std::vector<glm::dvec3> visibleLandHull(const CellMesh& mesh, MeshScales scales);
