#include "mesh/land_footprint.h"

#include <algorithm>
#include <boost/polygon/polygon.hpp>
#include <boost/sort/spreadsort/integer_sort.hpp>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace {

// An edge as one integer: its lower index, its higher index (fewer than 2^31
// points), and 1 in the last bit when it runs from the higher to the lower.
uint64_t edgeKey(uint32_t a, uint32_t b) {
  return (static_cast<uint64_t>(std::min(a, b)) << 33) |
         (static_cast<uint64_t>(std::max(a, b)) << 1) | (a > b ? 1u : 0u);
}

// A grid point as one integer, for a hash set.
uint64_t packed(const GridPoint& p) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.X)) << 32) | static_cast<uint32_t>(p.Y);
}

// Puts each vertex of `rings` within a step, in x and in y, of a vertex of
// `onto` on the nearest such vertex, and drops the repeats that makes. Where
// the opening keeps the coast, it moves it by its roundings alone; this gives
// it back the corners it had, at which the land pieces' edges end. A corner
// that two rings of `onto` share (land touching land) is left alone, and
// each is taken by one run of vertices at most, so that no two rings come
// to touch.
void snapOnto(Rings& rings, const Rings& onto) {
  std::unordered_map<uint64_t, int> uses;  // per corner of `onto`: its rings, then -1 once taken
  for (const ClipperLib::Path& ring : onto) {
    for (const GridPoint& p : ring) ++uses[packed(p)];
  }
  for (ClipperLib::Path& ring : rings) {
    ClipperLib::Path snapped;
    for (const GridPoint& p : ring) {
      GridPoint to = p;
      long best = 3;  // squared distance, beyond the neighbours
      for (long dx = -1; dx <= 1; ++dx) {
        for (long dy = -1; dy <= 1; ++dy) {
          const GridPoint q(p.X + dx, p.Y + dy);
          const auto it = uses.find(packed(q));
          const bool free = it != uses.end() && it->second == 1;
          const bool ours = it != uses.end() && !snapped.empty() && snapped.back() == q;
          if ((free || ours) && dx * dx + dy * dy < best) best = dx * dx + dy * dy, to = q;
        }
      }
      if (to != p) uses[packed(to)] = -1;
      if (snapped.empty() || to != snapped.back()) snapped.push_back(to);
    }
    while (snapped.size() > 1 && snapped.front() == snapped.back()) snapped.pop_back();
    ring.swap(snapped);
  }
}

}  // namespace

PieceEdges pieceEdges(const std::vector<ClipPolygon>& pieces) {
  // Every edge of every piece, in an order where an edge's uses, both ways,
  // come together (Boost's radix sort of the keys).
  std::vector<uint64_t> edges;
  std::size_t count = 0;
  for (const ClipPolygon& p : pieces) count += p.size;
  edges.reserve(count);
  for (const ClipPolygon& p : pieces) {
    for (uint32_t i = 0; i < p.size; ++i)
      edges.push_back(edgeKey(p.corner[i], p.corner[(i + 1) % p.size]));
  }
  boost::sort::spreadsort::integer_sort(edges.begin(), edges.end());

  // Each edge once; what is left of the boundary as directed edges (from,
  // to): a shared edge runs once each way, and each run the one way more
  // than the other is one edge left.
  PieceEdges result;
  std::vector<std::pair<uint32_t, uint32_t>> left;
  for (std::size_t i = 0, j = 0; i < edges.size(); i = j) {
    int sum = 0;
    for (j = i; j < edges.size() && edges[j] >> 1 == edges[i] >> 1; ++j)
      sum += edges[j] & 1 ? -1 : 1;
    const uint32_t lo = static_cast<uint32_t>(edges[i] >> 33);
    const uint32_t hi = static_cast<uint32_t>(edges[i] >> 1) & 0x7fffffffu;
    result.edges.push_back({lo, hi});
    for (int k = 0; k < std::abs(sum); ++k) {
      left.push_back(sum > 0 ? std::pair{lo, hi} : std::pair{hi, lo});
    }
  }
  std::sort(left.begin(), left.end());

  // Chained into loops: at every point as many edges leave as arrive (each
  // piece is closed, and a shared edge takes one of each away), so a walk
  // from a point along unused edges can only end back at it, and each edge
  // is used once.
  std::vector<std::vector<uint32_t>>& loops = result.loops;
  std::vector<char> used(left.size(), 0);
  auto unusedFrom = [&](uint32_t v) {
    auto it = std::lower_bound(left.begin(), left.end(), std::pair{v, 0u});
    std::size_t k = static_cast<std::size_t>(it - left.begin());
    while (k < left.size() && left[k].first == v && used[k]) ++k;
    return k;
  };
  for (std::size_t start = 0; start < left.size(); ++start) {
    if (used[start]) continue;
    std::vector<uint32_t> loop;
    std::size_t k = start;
    do {
      used[k] = 1;
      loop.push_back(left[k].first);
      if (left[k].second == left[start].first) break;
      k = unusedFrom(left[k].second);
    } while (true);
    loops.push_back(std::move(loop));
  }
  return result;
}

GridPoint GridFrame::round(double x, double y) const {
  return GridPoint(std::llround((x - originX) * unitsPerMap),
                   std::llround((y - originY) * unitsPerMap));
}

Rings landFootprint(const std::vector<ClipPoint>& points,
                    const std::vector<std::vector<uint32_t>>& loops, const GridFrame& frame,
                    const GridBox& box, double openingSteps) {
  Rings rounded;
  for (const std::vector<uint32_t>& loop : loops) {
    ClipperLib::Path path;
    for (uint32_t v : loop) {
      const GridPoint q = frame.round(points[v].x, points[v].y);
      if (path.empty() || q != path.back()) path.push_back(q);
    }
    while (path.size() > 1 && path.front() == path.back()) path.pop_back();
    if (path.size() >= 3) rounded.push_back(std::move(path));
  }

  // The loops wind once around land (the pieces run counter-clockwise), and
  // where rounding folded a coast over, the fold winds the other way too.
  Rings land;
  ClipperLib::Clipper united;
  united.AddPaths(rounded, ClipperLib::ptSubject, true);
  united.AddPath({GridPoint(box.xMin, box.yMin), GridPoint(box.xMax, box.yMin),
                  GridPoint(box.xMax, box.yMax), GridPoint(box.xMin, box.yMax)},
                 ClipperLib::ptClip, true);
  united.Execute(ClipperLib::ctIntersection, land, ClipperLib::pftPositive,
                 ClipperLib::pftPositive);

  if (openingSteps > 0) {
    // Round joins to a quarter of a step.
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    Rings shrunk;
    offset.AddPaths(land, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    offset.Execute(shrunk, -openingSteps);
    offset.Clear();
    offset.AddPaths(shrunk, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Rings opened;
    offset.Execute(opened, openingSteps);
    snapOnto(opened, land);
    land.swap(opened);
  }

  // The last union on Boost.Polygon: Clipper's rounding of the points it
  // makes, and the snapping, can leave two edges a hair across each other;
  // Boost.Polygon snaps the points it makes to the grid together with every
  // edge through their grid cell (snap rounding), so that its edges meet only
  // at their ends.
  boost::polygon::polygon_set_data<int> snapped;
  for (const ClipperLib::Path& ring : land) {
    std::vector<boost::polygon::point_data<int>> corners;
    for (const GridPoint& p : ring)
      corners.emplace_back(static_cast<int>(p.X), static_cast<int>(p.Y));
    const bool outer = ClipperLib::Orientation(ring);
    snapped.insert_vertex_sequence(
        corners.begin(), corners.end(),
        outer ? boost::polygon::COUNTERCLOCKWISE : boost::polygon::CLOCKWISE, !outer);
  }
  std::vector<boost::polygon::polygon_with_holes_data<int>> parts;
  snapped.get(parts);
  Rings rings;
  auto add = [&](auto begin, auto end) {
    ClipperLib::Path ring;
    for (auto it = begin; it != end; ++it) ring.emplace_back(it->x(), it->y());
    if (ring.size() > 1 && ring.front() == ring.back()) ring.pop_back();
    rings.push_back(std::move(ring));
  };
  for (const auto& part : parts) {
    add(part.begin(), part.end());
    for (auto hole = part.begin_holes(); hole != part.end_holes(); ++hole)
      add(hole->begin(), hole->end());
  }
  return rings;
}

GridBox boxOf(const Rings& rings) {
  if (rings.empty()) return {};
  GridBox box{rings[0][0].X, rings[0][0].Y, rings[0][0].X, rings[0][0].Y};
  for (const ClipperLib::Path& ring : rings) {
    for (const GridPoint& p : ring) {
      box.xMin = std::min(box.xMin, p.X), box.xMax = std::max(box.xMax, p.X);
      box.yMin = std::min(box.yMin, p.Y), box.yMax = std::max(box.yMax, p.Y);
    }
  }
  return box;
}
