/*
 * Works out how many metres of ground a map unit covers on each axis, then divides by the unit's
 * length in the model to get the vertical exaggeration. The flag and shares set in the first step
 * decide the later figures and the caption's wording.
 */
#include "mesh/model_proportions.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

// The share of the square the sites span on each axis.
constexpr double siteShare = 0.8;

}  // namespace

ModelProportions modelProportions(const BoundingBox& box, bool square) {
  const double lonSpan = static_cast<double>(box.lonMax) - box.lonMin;
  const double latSpan = static_cast<double>(box.latMax) - box.latMin;
  const double middle = (static_cast<double>(box.latMin) + box.latMax) / 2;
  ModelProportions p;
  p.groundEastWest = earthRadiusMetres * std::cos(middle) * lonSpan / siteShare;
  p.groundNorthSouth = earthRadiusMetres * latSpan / siteShare;
  // The defaults stand here: shares of 1 and trueRatio false, so the two exaggerations may differ.
  if (square) return p;
  const double longer = std::max(p.groundEastWest, p.groundNorthSouth);
  p.trueRatio = true;
  // Ground lengths of 60 and 80 km give shares 0.75 and 1; dividing each length by its share gives
  // 80 km both ways, hence one exaggeration.
  p.eastWest = p.groundEastWest / longer;
  p.northSouth = p.groundNorthSouth / longer;
  return p;
}

double exaggerationEastWest(const ModelProportions& p, float heightScale) {
  return heightScale * p.groundEastWest / (altitudeMetresPerUnit * p.eastWest);
}

double exaggerationNorthSouth(const ModelProportions& p, float heightScale) {
  return heightScale * p.groundNorthSouth / (altitudeMetresPerUnit * p.northSouth);
}

std::string exaggerationLine(const ModelProportions& p, float heightScale) {
  std::ostringstream line;
  // Four significant digits, not decimals: 70.312 prints as 70.31, and 10000 or more in scientific
  // notation.
  line.precision(4);
  line << "vertical exaggeration ";
  if (p.trueRatio) {
    line << exaggerationNorthSouth(p, heightScale) << " (true ratio)";
  } else {
    line << exaggerationEastWest(p, heightScale) << " east-west, "
         << exaggerationNorthSouth(p, heightScale) << " north-south (square)";
  }
  return line.str();
}
