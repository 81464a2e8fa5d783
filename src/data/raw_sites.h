// What the two readers share before the sites are scaled: the names of their
// files, the row limit that both summaries print, and the bounding box of the
// raw sites that both widen and the site normalisation scales with.
#pragma once

#include <cstdint>

constexpr const char* cityFileName = "villes.csv";      // the town table
constexpr const char* borderFileName = "fra.geo.json";  // the border file

// Metres of altitude in a unit of a site's height: the town table divides by it.
constexpr double altitudeMetresPerUnit = 20000.0;

// Town rows from this one on are read and converted but not stored; both
// readers' summaries print it.
constexpr int32_t maxCities = 10000000;

// The bounding box of the raw sites, in radians. It is empty until the first
// site, which sets all four bounds; an empty box prints as 10, 0, 10, 0.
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
