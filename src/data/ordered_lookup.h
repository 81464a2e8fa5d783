// Inserting lookups of a whole sequence of keys at once, in ascending key
// order, for the stretches that look up many keys of `altitudes` or `infos2`:
// one by one, each lookup walks a large map from its root, nearly every step
// a cache miss; in key order, each lookup starts next to the one before.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <opencv2/core/types.hpp>
#include <vector>

#include "data/scene_state.h"

using PointMap = std::map<cv::Point2f, float>;

// &map[keys[k]] for every k: the value of each key's entry, the entry created
// with 0.0 where missing. The entries are those that the lookups one by one in
// sequence order make, under the same keys: of keys that name one entry (0 and
// -0), the one that comes first in the sequence creates it. Entries of a map
// never move, so the caller then reads, stores and sums through the pointers
// in the sequence order, with the effect of the lookups one by one (a later
// store wins, a store is seen by a later read of the same entry). No key is
// NaN: the readers reject non-finite positions and a box without width.
inline std::vector<float*> lookUpAll(PointMap& map, const std::vector<cv::Point2f>& keys) {
  struct Lookup {
    cv::Point2f key;
    uint32_t index;  // its place in the sequence
  };
  std::vector<Lookup> order(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    assert(!std::isnan(keys[k].x) && !std::isnan(keys[k].y));
    order[k] = {keys[k], static_cast<uint32_t>(k)};
  }
  // Ascending keys; equivalent keys in sequence order (a stable sort).
  std::sort(order.begin(), order.end(), [](const Lookup& a, const Lookup& b) {
    if (a.key < b.key) return true;
    if (b.key < a.key) return false;
    return a.index < b.index;
  });

  std::vector<float*> values(keys.size());
  auto next = map.end();  // the entry after the last one looked up: the hint
  float* value = nullptr;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k > 0 && !(order[k - 1].key < order[k].key)) {  // the same entry as before
      values[order[k].index] = value;
      continue;
    }
    const auto at = map.try_emplace(k == 0 ? map.lower_bound(order[k].key) : next, order[k].key);
    // Stepping past the last entry would climb the whole tree: end() is known.
    next = at == std::prev(map.end()) ? map.end() : std::next(at);
    value = &at->second;
    values[order[k].index] = value;
  }
  return values;
}
