// Data preparation: readData reads the town table and the border file from the
// working directory and leaves the scene state's maps, tessellation and vertex
// arrays complete. It runs once, after the window and its context exist.
#pragma once

#include <cstdint>

constexpr const char* cityFileName = "villes.csv";      // the town table
constexpr const char* borderFileName = "fra.geo.json";  // the border file

// Town rows from this one on are read and converted but not stored; both
// readers' summaries print it.
constexpr int32_t maxCities = 10000000;

// The bounding box of the raw sites, in radians, that both readers widen and
// the site normalisation scales with. It is empty until the first site, which
// sets all four bounds; an empty box prints as 10, 0, 10, 0.
struct BoundingBox {
  float lonMin = 10.0f, lonMax = 0.0f, latMin = 10.0f, latMax = 0.0f;
  bool empty = true;  // no site has widened it yet

  // After the first site a bound moves only on a strict comparison. Both
  // readers stop at a coordinate that is not finite before they widen.
  void widen(float x, float y) {
    if (empty) {
      lonMin = lonMax = x;
      latMin = latMax = y;
      empty = false;
      return;
    }
    if (x < lonMin) lonMin = x;
    if (x > lonMax) lonMax = x;
    if (y < latMin) latMin = y;
    if (y > latMax) latMax = y;
  }
};

// Runs the four stretches in order: town table, border file, site
// normalisation, tessellation. Malformed input, no site at all, a site set that
// cannot be scaled, an OpenCV error or a failed allocation throws
// std::runtime_error whose message is one line; the caller decides to stop.
void readData();
