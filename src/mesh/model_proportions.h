// The map's proportions, one computation for every picture and model. The
// viewer's square stretches longitude and latitude each to fill it; the true
// shape gives the map unit east-west and north-south their lengths on the
// ground at the sites' middle latitude, the longer of the two keeping the
// square's side; heights keep theirs.
#pragma once

#include <string>

#include "data/raw_sites.h"

// Metres per radian of latitude on a sphere of the Earth's mean radius.
constexpr double earthRadiusMetres = 6371008.8;

// The map's unit square in a model, beside a map unit of height, which the
// model measures as the square's side.
struct ModelProportions {
  bool trueRatio = false;         // false: the viewer's square, as --square asks
  double eastWest = 1.0;          // the unit's length east-west, a share of the square's side
  double northSouth = 1.0;        // its length north-south, likewise; the larger of the two is 1
  double groundEastWest = 0.0;    // metres on the ground a map unit spans east-west
  double groundNorthSouth = 0.0;  // and north-south
};

// The proportions of the sites' box (radians): a map unit spans 1 / 0.8 of the
// box (the sites fill 0.1 to 0.9 of the square), north-south R times the
// latitude span, east-west R cos(phi) times the longitude span, phi the
// box's middle latitude. With `square` the shares stay 1, the ground lengths
// are the same.
ModelProportions modelProportions(const BoundingBox& box, bool square);

// How many times the heights stand out against the ground across in a model
// of these proportions at `heightScale`: model length per metre of altitude
// over model length per metre on the ground, east-west or north-south (the
// same in a true-ratio model).
double exaggerationEastWest(const ModelProportions& p, float heightScale);
double exaggerationNorthSouth(const ModelProportions& p, float heightScale);

// The line that says it: "vertical exaggeration 70.3 (true ratio)", or with
// the square the two, "vertical exaggeration 70.3 east-west, 61.2 north-south
// (square)".
std::string exaggerationLine(const ModelProportions& p, float heightScale);
