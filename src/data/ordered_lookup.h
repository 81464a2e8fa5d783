// Inserting lookups of a whole sequence of keys at once, in ascending key
// order, for the stretches that look up many keys of `altitudes` or `infos2`:
// one by one, each lookup walks a large map from its root, nearly every step
// a cache miss; in key order, each lookup starts next to the one before.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <opencv2/core/types.hpp>
#include <utility>
#include <vector>

#include "data/scene_state.h"

using PointMap = std::map<cv::Point2f, float>;

// An unsigned number that orders as the float does, with 0 and -0 equal (no
// NaN comes here): the sign bit flipped for positives, all bits for negatives.
inline uint32_t orderedBits(float f) {
  if (f == 0.0f) f = 0.0f;
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// The keys of a sequence in ascending key order, equivalent keys in sequence
// order (a stable sort): per key its orderedBits, x's then y's as the key
// order compares x first, and its place in the sequence.
using KeyOrder = std::vector<std::pair<uint64_t, uint32_t>>;

inline KeyOrder keyOrder(const std::vector<cv::Point2f>& keys) {
  KeyOrder order(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    assert(!std::isnan(keys[k].x) && !std::isnan(keys[k].y));
    const uint64_t bits = (uint64_t{orderedBits(keys[k].x)} << 32) | orderedBits(keys[k].y);
    order[k] = {bits, static_cast<uint32_t>(k)};
  }
  std::sort(order.begin(), order.end());
  return order;
}

// &map[keys[k]] for every k: the value of each key's entry, the entry created
// with 0.0 where missing, the lookups made in `order` (keyOrder(keys)). The
// entries are those that the lookups one by one in sequence order make, under
// the same keys: of keys that name one entry (0 and -0), the one that comes
// first in the sequence creates it. Entries of a map never move, so the caller
// then reads, stores and sums through the pointers in the sequence order, with
// the effect of the lookups one by one (a later store wins, a store is seen by
// a later read of the same entry). No key is NaN: the readers reject
// non-finite positions and a box without width.
inline std::vector<float*> lookUpAll(PointMap& map, const std::vector<cv::Point2f>& keys,
                                     const KeyOrder& order) {
  std::vector<float*> values(keys.size());
  auto next = map.end();  // the entry after the last one looked up: the next hint
  float* value = nullptr;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || order[k].first != order[k - 1].first) {  // else the entry of the key before
      const cv::Point2f& key = keys[order[k].second];
      const auto at = map.try_emplace(k == 0 ? map.lower_bound(key) : next, key);
      // Stepping past the last entry would climb the whole tree: end() is known.
      next = at == std::prev(map.end()) ? map.end() : std::next(at);
      value = &at->second;
    }
    values[order[k].second] = value;
  }
  return values;
}

inline std::vector<float*> lookUpAll(PointMap& map, const std::vector<cv::Point2f>& keys) {
  return lookUpAll(map, keys, keyOrder(keys));
}
