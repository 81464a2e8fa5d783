// Scene state: the thirteen globals that the data preparation fills, the mesh
// builder rewrites and the display reads every frame, and the orders on points
// that key the two maps and sort the sites.
#pragma once

#include <cstdint>
#include <map>
#include <opencv2/core/types.hpp>
#include <vector>

namespace cv {
// Key order of `altitudes` and `infos2`: x decides, y breaks ties. OpenCV orders
// no points itself; defined here so the maps' default comparison finds it.
inline bool operator<(const Point2f& a, const Point2f& b) {
  if (a.x == b.x) return a.y < b.y;
  return a.x < b.x;
}
}  // namespace cv

// Sort order of the raw sites: y decides, x breaks ties (the reverse priority of
// the key order).
inline bool sitesOrdered(const cv::Point2f& a, const cv::Point2f& b) {
  if (a.y == b.y) return a.x < b.x;
  return a.y < b.y;
}

// --- Fixed model values ---------------------------------------------------
extern float w;        // side of the square the sites are scaled into, and of the subdivision
extern double dangle;  // radians the camera azimuth grows per frame while E is held

// --- Values per position, read and written only through operator[] ---------
// A missing key reads as 0.0 and gains an entry of 0.0.
extern std::map<cv::Point2f, float>
    altitudes;  // site height (raw and scaled keys), corner height sums
extern std::map<cv::Point2f, float> infos2;  // site colour value (raw and scaled keys)

// --- Voronoi tessellation ---------------------------------------------------
extern std::vector<std::vector<cv::Point2f>>
    facets;                               // corners of each cell, in order around its site
extern std::vector<cv::Point2f> centers;  // site of each cell, index for index with facets

// --- Vertex arrays ------------------------------------------------------------
extern int64_t sss;  // corner count during the tessellation, then the byte size of each array
extern float* g_vertex_buffer_data;  // positions, 3 floats a vertex, 3 vertices a triangle
extern float* g_vertex_color_data;   // colours, parallel to the positions
extern float* g_vertex_normal_data;  // normals, parallel to the positions

// --- Shader uniform locations (set once after linking) -----------------------
extern int32_t uniform_proj;   // "projectionMatrix"
extern int32_t uniform_view;   // "viewMatrix"
extern int32_t uniform_model;  // "modelMatrix"
