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

// An accepted site: its values in `altitudes` and `infos2` go from its raw
// position to its scaled one.
struct SiteCopy {
  cv::Point2f raw, scaled;
};

// The copies one by one in order: read at the raw position, store at the
// scaled one, height then colour.
void copyOneByOne(const std::vector<SiteCopy>& copies) {
  for (const SiteCopy& c : copies) {
    const float altitude = altitudes[c.raw];
    altitudes[c.scaled] = altitude;
    const float colour = infos2[c.raw];
    infos2[c.scaled] = colour;
  }
}

// The same copies in key order of the scaled positions, so that consecutive
// lookups walk the same part of each map (the raw positions follow nearly the
// same order, the scaling being monotonic) instead of jumping about it.
// Equal scaled positions keep their order, so the later site's values win as
// above; a raw position is only read and a scaled one only stored, so the
// other interleavings change nothing while no raw position is a scaled one.
// Where one might be (their x ranges meet) or a coordinate is NaN, the copies
// go one by one.
void copySiteValues(const std::vector<SiteCopy>& copies) {
  if (copies.empty()) return;
  float rawLow = copies[0].raw.x, rawHigh = rawLow;
  float scaledLow = copies[0].scaled.x, scaledHigh = scaledLow;
  for (const SiteCopy& c : copies) {
    if (std::isnan(c.raw.x) || std::isnan(c.raw.y) || std::isnan(c.scaled.x) ||
        std::isnan(c.scaled.y)) {
      copyOneByOne(copies);
      return;
    }
    rawLow = std::min(rawLow, c.raw.x);
    rawHigh = std::max(rawHigh, c.raw.x);
    scaledLow = std::min(scaledLow, c.scaled.x);
    scaledHigh = std::max(scaledHigh, c.scaled.x);
  }
  if (!(rawHigh < scaledLow || scaledHigh < rawLow)) {
    copyOneByOne(copies);
    return;
  }

  struct Ordered {
    SiteCopy copy;
    uint32_t k;  // its place among the copies
  };
  std::vector<Ordered> order(copies.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = {copies[k], static_cast<uint32_t>(k)};
  std::sort(order.begin(), order.end(), [](const Ordered& a, const Ordered& b) {
    if (a.copy.scaled < b.copy.scaled) return true;
    if (b.copy.scaled < a.copy.scaled) return false;
    return a.k < b.k;
  });

  auto heightAtRaw = altitudes.lower_bound(order[0].copy.raw);
  auto heightAtScaled = altitudes.lower_bound(order[0].copy.scaled);
  auto colourAtRaw = infos2.lower_bound(order[0].copy.raw);
  auto colourAtScaled = infos2.lower_bound(order[0].copy.scaled);
  for (const Ordered& o : order) {
    const SiteCopy& c = o.copy;
    const float altitude = lookUpInOrder(altitudes, heightAtRaw, c.raw).second;
    lookUpInOrder(altitudes, heightAtScaled, c.scaled).second = altitude;
    const float colour = lookUpInOrder(infos2, colourAtRaw, c.raw).second;
    lookUpInOrder(infos2, colourAtScaled, c.scaled).second = colour;
  }
}

}  // namespace

float seedScaled(float t) {
  return static_cast<float>((0.1 + static_cast<double>(t)) * 0.8 * static_cast<double>(w));
}

float siteScaled(float t) {
  return static_cast<float>((0.1 + 0.8 * static_cast<double>(t)) * static_cast<double>(w));
}

void normaliseSites(std::vector<cv::Point2f>& rawSites, const BoundingBox& box,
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
    const cv::Point2f p(siteScaled(tx(s)), siteScaled(ty(s)));
    const cv::Point2f last = normSites.back();
    if (p != last) {
      normSites.push_back(p);
      copies.push_back({s, p});
    } else {
      std::cout << "WARNING: " << p.x << "," << p.y << " is identical to " << last.x << ","
                << last.y << std::endl;
    }
  }
  copySiteValues(copies);
  std::cout << "  point normalization and duplicate removal done. " << std::endl;
}
