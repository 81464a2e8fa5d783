// Inserting lookups in ascending key order. One by one in any order, each
// lookup of `altitudes` or `infos2` walks the tree from its root, and in a
// large map nearly every step of that walk is a cache miss. Given their keys
// in ascending order, each lookup starts next to the one before: a lookup of
// the next key of the map, or of a new key that goes right after the last
// one, takes no search at all.
#pragma once

#include <iterator>
#include <map>
#include <opencv2/core/types.hpp>

#include "data/scene_state.h"

using PointMap = std::map<cv::Point2f, float>;

// map[key] (the entry, created with 0.0 when missing) for keys that come in
// ascending order: `next` starts as map.lower_bound(first key) and is left at
// the entry after the one looked up.
inline PointMap::value_type& lookUpInOrder(PointMap& map, PointMap::iterator& next,
                                           const cv::Point2f& key) {
  const auto at = map.try_emplace(next, key);  // operator[] is try_emplace(key)
  // Stepping past the last entry climbs the whole tree: end() is known.
  next = at == std::prev(map.end()) ? map.end() : std::next(at);
  return *at;
}
