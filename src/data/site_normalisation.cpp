#include "data/site_normalisation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"

namespace {

// Stops the data preparation when one axis of the box cannot be scaled: equal
// bounds would make every quotient 0 / 0, and a span beyond float range would
// make some inf / inf.
void checkSpan(const char* axis, const char* extent, float low, float high) {
  const float span = high - low;
  if (span > 0.0f && std::isfinite(span)) return;
  std::ostringstream message;
  message << "the bounding box of the sites has " << (span > 0.0f ? "too large a " : "zero ")
          << extent << ": " << axis << " " << low << "..." << high;
  throw std::runtime_error(message.str());
}

}  // namespace

// The lookups are made at once in key order, the copies then go through them
// in order.
void copySiteValues(const std::vector<SiteCopy>& copies) {
  std::vector<cv::Point2f> keys;  // per copy: raw, scaled
  keys.reserve(2 * copies.size());
  for (const SiteCopy& c : copies) {
    keys.push_back(c.raw);
    keys.push_back(c.scaled);
  }
  const KeyOrder order = keyOrder(keys);
  for (PointMap* map : {&altitudes, &infos2}) {
    const std::vector<float*> values = lookUpAll(*map, keys, order);
    for (std::size_t k = 0; k < copies.size(); ++k) *values[2 * k + 1] = *values[2 * k];
  }
}

float seedScaled(float t) {
  return static_cast<float>((0.1 + static_cast<double>(t)) * 0.8 * static_cast<double>(w));
}

float siteScaled(float t) {
  return static_cast<float>((0.1 + 0.8 * static_cast<double>(t)) * static_cast<double>(w));
}

cv::Point2f scaledSite(const cv::Point2f& raw, const BoundingBox& box) {
  // Float quotients of a raw site within the box, both in [0, 1].
  const float lonSpan = box.lonMax - box.lonMin;
  const float latSpan = box.latMax - box.latMin;
  return cv::Point2f(siteScaled((raw.x - box.lonMin) / lonSpan),
                     siteScaled((raw.y - box.latMin) / latSpan));
}

std::vector<SiteCopy> normaliseSites(std::vector<cv::Point2f>& rawSites, const BoundingBox& box,
                                     std::vector<cv::Point2f>& normSites) {
  checkSpan("lons", "width", box.lonMin, box.lonMax);
  checkSpan("lats", "height", box.latMin, box.latMax);

  const float lonSpan = box.lonMax - box.lonMin;
  const float latSpan = box.latMax - box.latMin;
  // Float quotients of a raw site within the box, both in [0, 1].
  auto tx = [&](const cv::Point2f& s) { return (s.x - box.lonMin) / lonSpan; };
  auto ty = [&](const cv::Point2f& s) { return (s.y - box.latMin) / latSpan; };

  std::sort(rawSites.begin(), rawSites.end(), sitesOrdered);

  normSites.push_back(cv::Point2f(seedScaled(tx(rawSites[0])), seedScaled(ty(rawSites[0]))));

  std::vector<SiteCopy> copies;  // each accepted site's raw and scaled positions
  copies.reserve(rawSites.size());
  for (const cv::Point2f& s : rawSites) {
    const cv::Point2f p = scaledSite(s, box);
    const cv::Point2f last = normSites.back();
    if (p != last) {
      normSites.push_back(p);
      copies.push_back({s, p});
    } else {
      std::cout << "WARNING: " << p.x << "," << p.y << " is identical to " << last.x << ","
                << last.y << std::endl;
    }
  }
  std::cout << "  point normalization and duplicate removal done. " << std::endl;
  return copies;
}
