#include "mesh/top_surface.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

constexpr uint32_t none = UINT32_MAX;

int64_t orientation(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

int64_t squaredDistance(const GridPoint& a, const GridPoint& b) {
  return (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
}

// Whether the closed segments pq and rs have a point in common.
bool segmentsMeet(const GridPoint& p, const GridPoint& q, const GridPoint& r, const GridPoint& s) {
  auto sign = [](int64_t v) { return (v > 0) - (v < 0); };
  auto within = [](const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return std::min(a.x, b.x) <= c.x && c.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= c.y &&
           c.y <= std::max(a.y, b.y);
  };
  const int d1 = sign(orientation(p, q, r)), d2 = sign(orientation(p, q, s));
  const int d3 = sign(orientation(r, s, p)), d4 = sign(orientation(r, s, q));
  return (d1 * d2 < 0 && d3 * d4 < 0) || (d1 == 0 && within(p, q, r)) ||
         (d2 == 0 && within(p, q, s)) || (d3 == 0 && within(r, s, p)) ||
         (d4 == 0 && within(r, s, q));
}

// Vertices sorted by the square of side `side` they stand in, then by number,
// each with its place: those near a vertex are in its square and the eight
// around it, three runs of the order, one per column of squares.
struct Squares {
  struct Entry {
    uint64_t square;
    uint32_t v;
    GridPoint at;
  };
  using Runs = std::array<std::pair<const Entry*, const Entry*>, 3>;
  double side;
  std::vector<Entry> order;
  Squares(double side, const std::vector<GridPoint>& at, const std::vector<uint32_t>& vertices)
      : side(side) {
    order.reserve(vertices.size());
    for (uint32_t v : vertices) {
      const int64_t sx = static_cast<int64_t>(std::floor(static_cast<double>(at[v].x) / side));
      const int64_t sy = static_cast<int64_t>(std::floor(static_cast<double>(at[v].y) / side));
      order.push_back(
          {(static_cast<uint64_t>(sx + (1 << 30)) << 32) | static_cast<uint64_t>(sy + (1 << 30)), v,
           at[v]});
    }
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
      return a.square != b.square ? a.square < b.square : a.v < b.v;
    });
  }
  // The runs of the nine squares around `at`, from those of an entry before
  // it in the order (or of none, {begin, begin}): they only move forward, so
  // runs kept through a loop over the order cost one sweep, no search.
  void advance(Runs& runs, const Entry& at) const {
    const uint64_t column = uint64_t{1} << 32;
    const Entry* end = order.data() + order.size();
    for (int c = 0; c < 3; ++c) {
      const uint64_t middle = at.square - column + c * column;
      auto& [from, to] = runs[c];
      while (from != end && from->square < middle - 1) ++from;
      to = std::max(to, from);
      while (to != end && to->square < middle + 2) ++to;
    }
  }
  Runs start() const {
    Runs runs;
    runs.fill({order.data(), order.data()});
    return runs;
  }
};

// The items itemOf(0), ..., itemOf(count - 1) whose lowest(item) is a vertex
// (below `vertices`; `none` leaves the item out), sorted by `less`, which
// orders them first by that vertex: counted into runs by it, in their order,
// then each run (the few items of one vertex) sorted alone.
template <typename ItemOf, typename Lowest, typename Less>
auto sortedByVertex(std::size_t count, std::size_t vertices, ItemOf itemOf, Lowest lowest,
                    Less less) {
  std::vector<std::size_t> start(vertices + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t v = lowest(itemOf(i));
    if (v != none) ++start[v + 1];
  }
  std::partial_sum(start.begin(), start.end(), start.begin());
  std::vector<decltype(itemOf(count))> sorted(start.back());
  for (std::size_t i = 0; i < count; ++i) {
    const auto item = itemOf(i);
    const uint32_t v = lowest(item);
    if (v != none) sorted[start[v]++] = item;
  }
  for (std::size_t v = 0, first = 0; v < vertices; first = start[v++]) {
    std::sort(sorted.begin() + first, sorted.begin() + start[v], less);
  }
  return sorted;
}

// Union-find whose roots are the smallest members.
struct Groups {
  std::vector<uint32_t> parent;
  explicit Groups(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  uint32_t find(uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(uint32_t a, uint32_t b) {
    a = find(a);
    b = find(b);
    if (a < b) parent[b] = a;
    if (b < a) parent[a] = b;
  }
};

}  // namespace

TopSurface::TopSurface(std::vector<GridPoint> at, std::vector<double> height,
                       std::vector<Facet> triangles, double step)
    : at_(std::move(at)), height_(std::move(height)), step_(step) {
  // Vertices within four grid steps of each other become one, at the place
  // of the lowest numbered: rounding to the grid may move two points that lay
  // apart by less than a step past each other. A sweep in x: each vertex
  // against those after it in x order up to four steps further.
  constexpr int64_t near = 4;
  struct Placed {
    GridPoint at;
    uint32_t v;
  };
  std::vector<Placed> order(at_.size());
  for (uint32_t v = 0; v < at_.size(); ++v) order[v] = {at_[v], v};
  std::sort(order.begin(), order.end(), [](const Placed& a, const Placed& b) {
    return a.at.x != b.at.x ? a.at.x < b.at.x : a.at.y != b.at.y ? a.at.y < b.at.y : a.v < b.v;
  });
  Groups joined(at_.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const GridPoint& p = order[i].at;
    for (std::size_t k = i + 1; k < order.size() && order[k].at.x - p.x <= near; ++k) {
      if (squaredDistance(p, order[k].at) <= near * near) joined.join(order[i].v, order[k].v);
    }
  }
  std::vector<uint32_t> same(at_.size());
  for (uint32_t v = 0; v < at_.size(); ++v) same[v] = joined.find(v);
  for (uint32_t v = 0; v < at_.size(); ++v) at_[v] = at_[same[v]];
  for (Facet t : triangles) {
    for (uint32_t& v : t) v = same[v];
    // A triangle whose corners lie on one line (two of them at one place
    // included) covers nothing: it goes, and the edges along that line
    // beside it are split below to meet, so that no coast runs back along it.
    if (orientation(at_[t[0]], at_[t[1]], at_[t[2]]) != 0) tri_.push_back(t);
  }
  // Two triangles on the same three vertices, turned opposite ways, cover
  // nothing between them (both lie flat, from cells that have no area): both go.
  using Keyed = std::pair<Facet, uint32_t>;  // the corners sorted, and the triangle
  const std::vector<Keyed> sorted = sortedByVertex(
      tri_.size(), at_.size(),
      [&](std::size_t t) {
        Keyed keyed = {tri_[t], static_cast<uint32_t>(t)};
        std::sort(keyed.first.begin(), keyed.first.end());
        return keyed;
      },
      [](const Keyed& k) { return k.first[0]; }, std::less<Keyed>());
  std::vector<char> keep(tri_.size(), 1);
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    if (sorted[i].first != sorted[i + 1].first) continue;
    keep[sorted[i].second] = keep[sorted[i + 1].second] = 0;
    ++i;
  }
  std::vector<Facet> kept;
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    if (keep[t]) kept.push_back(tri_[t]);
  }
  tri_.swap(kept);
  alive_.assign(tri_.size(), 1);
  place_.resize(at_.size());
  std::iota(place_.begin(), place_.end(), 0u);
  buildTwins();
  splitAtVertices();
  // The triangles of an edge that three or more share, or two the same way
  // (cells that rounding folded over each other, far smaller than an edge a
  // solid keeps), go; the hole they leave is mended like any coast. Their
  // going can leave slivers on an edge unpaired, which go in the next round:
  // each round takes triangles away, so there are fewer rounds than triangles.
  while (!tangles_.empty()) {
    for (uint32_t t : tangles_) alive_[t] = 0;
    buildTwins();
  }
  // Every fan of a vertex but its first (two on the coast, or one closed
  // and one open, where vertices joined above bring two surfaces to one
  // point) gets a vertex of its own at the same place. Each alive half-edge
  // is walked in one fan.
  std::vector<char> walked(twin_.size(), 0), fanned(at_.size(), 0);
  std::vector<uint32_t> around;
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (!alive_[h / 3] || walked[h]) continue;
    fan(h, around);
    for (uint32_t e : around) walked[e] = 1;
    if (!fanned[origin(h)]) {
      fanned[origin(h)] = 1;
      continue;
    }
    const uint32_t copy = copyVertex(origin(h));
    for (uint32_t e : around) setCorner(e, copy);
  }
  journal_.clear();
  for (uint32_t t = 0; t < tri_.size(); ++t) indexBoundary(t);
}

int64_t TopSurface::orient(uint32_t t) const {
  return orientation(at_[tri_[t][0]], at_[tri_[t][1]], at_[tri_[t][2]]);
}

int64_t TopSurface::squaredLength(uint32_t h) const {
  return squaredDistance(at_[origin(h)], at_[dest(h)]);
}

// Where rounding to the grid put a boundary vertex on a boundary edge of
// other triangles (inside it, exactly), that edge's triangle is split there,
// so that both sides have the vertex; then the twins are found again. One
// pass over the boundary edges.
void TopSurface::splitAtVertices() {
  for (uint32_t t = 0; t < tri_.size(); ++t) indexBoundary(t);
  std::vector<std::pair<uint32_t, uint32_t>> onEdge;  // (half-edge, vertex inside it)
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (twin_[h] != none) continue;
    const uint32_t a = origin(h), b = dest(h);
    const GridPoint &p = at_[a], &q = at_[b];
    std::vector<uint32_t> found;
    forCells(p, q, [&](uint64_t key) {
      const auto cell = cells_.find(key);
      if (cell == cells_.end()) return;
      for (uint32_t e : cell->second) {
        // A vertex of a boundary edge that runs back along this one: the two
        // sides of one line, whose vertices rounding left apart.
        const GridPoint &r = at_[origin(e)], &d = at_[dest(e)];
        if (orientation(p, q, r) != 0 || orientation(p, q, d) != 0 ||
            (d.x - r.x) * (q.x - p.x) + (d.y - r.y) * (q.y - p.y) >= 0) {
          continue;
        }
        // Either end of it inside this one: the last edge of a run along the
        // line ends inside this one as the first begins there.
        for (const uint32_t c : {origin(e), dest(e)}) {
          const GridPoint& m = at_[c];
          const int64_t along = (m.x - p.x) * (q.x - p.x) + (m.y - p.y) * (q.y - p.y);
          if (c != a && c != b && along > 0 && along < squaredDistance(p, q)) found.push_back(c);
        }
      }
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (uint32_t c : found) onEdge.push_back({h, c});
  }
  cells_.clear();
  if (onEdge.empty()) return;
  std::sort(onEdge.begin(), onEdge.end());
  std::vector<char> split(tri_.size(), 0);  // one side a triangle in this pass
  for (std::size_t i = 0; i < onEdge.size();) {
    const uint32_t h = onEdge[i].first;
    const GridPoint p = at_[origin(h)];
    std::vector<uint32_t> inside;
    for (; i < onEdge.size() && onEdge[i].first == h; ++i) inside.push_back(onEdge[i].second);
    const uint32_t far = origin(prev(h));
    if (split[h / 3] || !(orient(h / 3) > 0) ||
        std::find(inside.begin(), inside.end(), far) != inside.end()) {
      continue;  // a flat triangle is mended later
    }
    split[h / 3] = 1;
    std::sort(inside.begin(), inside.end(), [&](uint32_t u, uint32_t v) {
      return squaredDistance(p, at_[u]) < squaredDistance(p, at_[v]);
    });
    // The triangle (a, b, w) becomes the fan (a, v1, w), (v1, v2, w), ..., (vk, b, w).
    const uint32_t t = h / 3, a = origin(h), b = dest(h), w = origin(prev(h));
    uint32_t from = a;
    for (std::size_t k = 0; k <= inside.size(); ++k) {
      const uint32_t to = k < inside.size() ? inside[k] : b;
      const Facet piece = {from, to, w};
      if (k == 0) {
        tri_[t] = piece;
      } else {
        tri_.push_back(piece);
        alive_.push_back(1);
      }
      from = to;
    }
  }
  buildTwins();
}

// Twins by sorting the half-edges on their undirected edge: an edge of one
// half-edge is on the boundary, one of two opposite ones inside; any other is
// tangled, which no sound solid can be made of. The twins are set anew, not
// as a step that could be taken back.
void TopSurface::buildTwins() {
  struct Entry {
    uint64_t edge;
    uint32_t h;
  };
  const std::vector<Entry> entries = sortedByVertex(
      3 * tri_.size(), at_.size(),
      [&](std::size_t h) {
        const uint32_t a = origin(h), b = dest(h);
        return Entry{(static_cast<uint64_t>(std::min(a, b)) << 32) | std::max(a, b),
                     static_cast<uint32_t>(h)};
      },
      [&](const Entry& e) { return alive_[e.h / 3] ? static_cast<uint32_t>(e.edge >> 32) : none; },
      [](const Entry& a, const Entry& b) {
        return a.edge != b.edge ? a.edge < b.edge : a.h < b.h;
      });
  twin_.assign(3 * tri_.size(), none);
  tangles_.clear();
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t j = i;
    while (j < entries.size() && entries[j].edge == entries[i].edge) ++j;
    if (j - i == 2 && origin(entries[i].h) == dest(entries[i + 1].h)) {
      twin_[entries[i].h] = entries[i + 1].h, twin_[entries[i + 1].h] = entries[i].h;
    } else if (j - i > 2 && pairFlat(entries, i, j)) {
      // Slivers (rounded flat or over) on an edge with sound triangles: pairs
      // turned opposite ways, the thinnest together, which mending takes out.
    } else if (j - i > 1) {
      for (std::size_t k = i; k < j; ++k) tangles_.push_back(entries[k].h / 3);
    }
    i = j;
  }
}

template <typename Entries>
bool TopSurface::pairFlat(const Entries& entries, std::size_t i, std::size_t j) {
  std::vector<uint32_t> way[2];  // from the lower numbered end, from the other
  for (std::size_t k = i; k < j; ++k) {
    const uint32_t h = entries[k].h;
    way[origin(h) < dest(h)].push_back(h);
  }
  if (way[0].size() != way[1].size()) return false;
  for (std::vector<uint32_t>& w : way) {
    std::sort(w.begin(), w.end(),
              [&](uint32_t a, uint32_t b) { return orient(a / 3) < orient(b / 3); });
  }
  for (std::size_t k = 0; k < way[0].size(); ++k) {
    twin_[way[0][k]] = way[1][k], twin_[way[1][k]] = way[0][k];
  }
  return true;
}

void TopSurface::link(uint32_t a, uint32_t b) {
  if (a != none) setTwin(a, b);
  if (b != none) setTwin(b, a);
}

// ---------------------------------------------------------------------------
// Every change goes through these, which note the old value, so that a step
// whose new boundary would cross the boundary elsewhere is taken back.

void TopSurface::setCorner(uint32_t h, uint32_t v) {
  journal_.push_back({Undo::corner, h, tri_[h / 3][h % 3], 0});
  tri_[h / 3][h % 3] = v;
}

void TopSurface::setTwin(uint32_t h, uint32_t to) {
  journal_.push_back({Undo::twin, h, twin_[h], 0});
  twin_[h] = to;
}

void TopSurface::kill(uint32_t t) {
  journal_.push_back({Undo::alive, t, alive_[t], 0});
  alive_[t] = 0;
}

void TopSurface::moveVertex(uint32_t v, const GridPoint& to) {
  journal_.push_back({Undo::place, v, at_[v].x, at_[v].y});
  at_[v] = to;
}

void TopSurface::setPlace(uint32_t v, uint32_t first) {
  journal_.push_back({Undo::shared, v, place_[v], 0});
  place_[v] = first;
}

uint32_t TopSurface::copyVertex(uint32_t v) {
  journal_.push_back({Undo::added, v, 0, 0});
  at_.push_back(at_[v]);
  height_.push_back(height_[v]);
  place_.push_back(place_[v]);
  return static_cast<uint32_t>(at_.size() - 1);
}

void TopSurface::rollBack() {
  for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
    switch (it->kind) {
      case Undo::corner:
        tri_[it->index / 3][it->index % 3] = static_cast<uint32_t>(it->a);
        break;
      case Undo::twin:
        twin_[it->index] = static_cast<uint32_t>(it->a);
        break;
      case Undo::alive:
        alive_[it->index] = static_cast<char>(it->a);
        break;
      case Undo::place:
        at_[it->index] = {it->a, it->b};
        break;
      case Undo::shared:
        place_[it->index] = static_cast<uint32_t>(it->a);
        break;
      case Undo::added:
        at_.pop_back();
        height_.pop_back();
        place_.pop_back();
        break;
    }
  }
  journal_.clear();
}

// The boundary index: each boundary half-edge in the cells (2^-10 of the width) that it
// passes through. Entries go stale as the surface changes; a look-up
// reads the half-edge as it is now.
void TopSurface::indexBoundary(uint32_t t) {
  for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) {
    if (!alive_[t] || twin_[h] != none) continue;
    const GridPoint &p = at_[origin(h)], &q = at_[dest(h)];
    forCells(p, q, [&](uint64_t cell) { cells_[cell].push_back(h); });
  }
}

template <typename Visit>
void TopSurface::forCells(const GridPoint& p, const GridPoint& q, Visit&& visit) const {
  // A column of cells at a time, the rows between the segment's lowest and
  // highest y within it, a step wider for the rounding of that y: every cell
  // the segment passes through, so two segments that meet share a cell, and
  // a long diagonal visits a few cells per column, not its whole box.
  auto cell = [&](double c) { return static_cast<int64_t>(std::floor(c / cellSteps_)); };
  const GridPoint& a = p.x <= q.x ? p : q;
  const GridPoint& b = p.x <= q.x ? q : p;
  const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
  auto yAt = [&](double x) { return static_cast<double>(a.y) + dy * ((x - a.x) / dx); };
  const int64_t x0 = cell(static_cast<double>(a.x)), x1 = cell(static_cast<double>(b.x));
  for (int64_t cx = x0; cx <= x1; ++cx) {
    const double from = std::max(static_cast<double>(a.x), static_cast<double>(cx) * cellSteps_);
    const double to = std::min(static_cast<double>(b.x), static_cast<double>(cx + 1) * cellSteps_);
    const double ya = dx == 0 ? static_cast<double>(a.y) : yAt(from);
    const double yb = dx == 0 ? static_cast<double>(b.y) : yAt(to);
    const int64_t y0 = cell(std::min(ya, yb) - 1), y1 = cell(std::max(ya, yb) + 1);
    for (int64_t cy = y0; cy <= y1; ++cy) {
      visit((static_cast<uint64_t>(cx + (1 << 30)) << 32) | static_cast<uint64_t>(cy + (1 << 30)));
    }
  }
}

// A boundary half-edge that boundary half-edge h meets elsewhere than at an
// end they share, by exact orientations; none when there is none.
uint32_t TopSurface::crossing(uint32_t h) const {
  const uint32_t a = origin(h), b = dest(h);
  const GridPoint &p = at_[a], &q = at_[b];
  uint32_t crossed = none;
  forCells(p, q, [&](uint64_t key) {
    const auto found = cells_.find(key);
    if (crossed != none || found == cells_.end()) return;
    for (uint32_t e : found->second) {
      if (e == h || !alive_[e / 3] || twin_[e] != none) continue;
      const uint32_t c = origin(e), d = dest(e);
      const GridPoint &r = at_[c], &s = at_[d];
      const bool sharesA = place_[c] == place_[a] || place_[d] == place_[a];
      const bool sharesB = place_[c] == place_[b] || place_[d] == place_[b];
      if (sharesA && sharesB) continue;
      if (sharesA || sharesB) {
        // From a shared end, along one line the same way: they overlap.
        const GridPoint& end = sharesA ? p : q;
        const GridPoint& mine = sharesA ? q : p;
        const GridPoint& theirs = (place_[c] == place_[sharesA ? a : b]) ? s : r;
        const int64_t ax = mine.x - end.x, ay = mine.y - end.y;
        const int64_t bx = theirs.x - end.x, by = theirs.y - end.y;
        if (ax * by - ay * bx == 0 && ax * bx + ay * by > 0) {
          crossed = e;
          return;
        }
        continue;
      }
      if (segmentsMeet(p, q, r, s)) {
        crossed = e;
        return;
      }
    }
  });
  return crossed;
}

// Whether the fan of coast half-edge h, out of a coast vertex, turns past a
// full turn: every triangle turns counter-clockwise, by less than a half
// turn, so the fan lies on itself when a turn after its first comes round to
// the direction of its first coast edge again. Only the directions of its two
// coast edges can change that count: a triangle inside the fan turns the
// same sum as before whichever way its edges point.
bool TopSurface::wraps(uint32_t h, std::vector<uint32_t>& around) const {
  if (!fan(h, around)) return false;
  const GridPoint& v = at_[origin(h)];
  auto way = [&](uint32_t w) { return GridPoint{at_[w].x - v.x, at_[w].y - v.y}; };
  auto cross = [](const GridPoint& a, const GridPoint& b) { return a.x * b.y - a.y * b.x; };
  const GridPoint first = way(dest(around.front()));
  for (std::size_t i = 1; i < around.size(); ++i) {
    const GridPoint from = way(dest(around[i])), to = way(origin(prev(around[i])));
    if (cross(from, first) > 0 && cross(first, to) >= 0) return true;
  }
  return false;
}

// Keeps the step just taken when no boundary edge of the triangles it touched
// crosses another and no fan at their ends lies on itself, and indexes them;
// else takes it back.
bool TopSurface::keepIfClear(std::vector<uint32_t>& touched, std::size_t from) {
  for (std::size_t i = from; i < touched.size(); ++i) {
    const uint32_t t = touched[i];
    for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) {
      if (alive_[t] && twin_[h] == none &&
          (crossing(h) != none || wraps(h, fanScratch_) || wraps(next(h), fanScratch_))) {
        rollBack();
        touched.resize(from);
        return false;
      }
    }
  }
  for (std::size_t i = from; i < touched.size(); ++i) indexBoundary(touched[i]);
  journal_.clear();
  return true;
}

// The half-edges out of origin(h) in the fan of triangles around it that holds
// h, counter-clockwise; returns whether the fan is open (the vertex on the
// boundary). Each step goes to another half-edge out of the vertex, so neither
// turn takes more steps than there are half-edges.
bool TopSurface::fan(uint32_t h, std::vector<uint32_t>& out) const {
  out.clear();
  const std::size_t bound = twin_.size();
  uint32_t start = h;
  bool open = false;
  for (std::size_t i = 0; i < bound; ++i) {  // clockwise to the fan's first half-edge
    const uint32_t t = twin_[start];
    if (t == none) {
      open = true;
      break;
    }
    start = next(t);
    if (start == h) break;
  }
  uint32_t e = start;
  for (std::size_t i = 0; i < bound; ++i) {  // counter-clockwise from it
    out.push_back(e);
    const uint32_t back = twin_[prev(e)];
    if (back == none || back == start) break;
    e = back;
  }
  return open;
}

void TopSurface::neighbours(const std::vector<uint32_t>& around, bool open,
                            std::vector<uint32_t>& out) const {
  out.clear();
  for (uint32_t e : around) out.push_back(place_[dest(e)]);
  if (open) out.push_back(place_[origin(prev(around.back()))]);
  std::sort(out.begin(), out.end());
}

// Joins the ends of h's edge into dest(h), at its place or, with `midway`, at
// the edge's middle, the one or two triangles of the edge going, when the
// surface stays a surface of triangles that turn as they did: the ends'
// common neighbours are the corners opposite the edge, and a vertex on the
// boundary moves inwards only when `moveBoundary` allows.
bool TopSurface::collapse(uint32_t h, bool moveBoundary, bool midway,
                          std::vector<uint32_t>& touched) {
  const uint32_t u = origin(h), v = dest(h);
  const uint32_t g = twin_[h];
  // The collapse's lists, kept between calls so that their room is reused.
  auto& [aroundU, aroundV, nu, nv, common, out] = collapseLists_;
  common.clear();
  const bool openU = fan(h, aroundU);
  const bool openV = fan(next(h), aroundV);
  const bool boundaryMoves = (openU && !openV) || (midway && openU != openV);
  if (boundaryMoves && !moveBoundary) return false;
  neighbours(aroundU, openU, nu);
  neighbours(aroundV, openV, nv);
  std::set_intersection(nu.begin(), nu.end(), nv.begin(), nv.end(), std::back_inserter(common));
  std::vector<uint32_t> opposite = {place_[origin(prev(h))]};
  if (g != none) opposite.push_back(place_[origin(prev(g))]);
  // On the boundary, a hole of three edges closes: its third corner is common too.
  const uint32_t beyond = origin(prev(aroundU.back()));
  if (g == none && openV && beyond == dest(aroundV.front())) opposite.push_back(place_[beyond]);
  std::sort(opposite.begin(), opposite.end());
  if (common != opposite) return false;
  const GridPoint to =
      midway ? GridPoint{at_[u].x + (at_[v].x - at_[u].x) / 2, at_[u].y + (at_[v].y - at_[u].y) / 2}
             : at_[v];
  for (const std::vector<uint32_t>* around : {&aroundU, &aroundV}) {
    for (uint32_t e : *around) {
      const uint32_t t = e / 3;
      if (t == h / 3 || (g != none && t == g / 3)) continue;
      GridPoint c[3] = {at_[tri_[t][0]], at_[tri_[t][1]], at_[tri_[t][2]]};
      c[e % 3] = to;
      if (orient(t) > 0 && !(orientation(c[0], c[1], c[2]) > 0)) {
        blockers_.push_back(e);
        return false;
      }
    }
  }
  const std::size_t from = touched.size();
  journal_.clear();
  moveVertex(v, to);
  if (midway) setPlace(v, newPlace_++);  // alone there, away from any copy it had
  for (uint32_t e : aroundU) setCorner(e, v);
  for (uint32_t gone : {h, g}) {
    if (gone == none) continue;
    link(twin_[next(gone)], twin_[prev(gone)]);
    kill(gone / 3);
    for (uint32_t k = 0; k < 3; ++k) setTwin(3 * (gone / 3) + k, none);
  }
  // Joining two boundary vertices across the inside leaves v with a fan on
  // each side of the edge, or more: each gets a vertex of its own.
  out.clear();
  for (const std::vector<uint32_t>* around : {&aroundV, &aroundU}) {
    for (uint32_t e : *around) {
      if (alive_[e / 3]) out.push_back(e);
    }
  }
  if (openU && openV && g != none) {
    for (std::size_t i = 1; i < out.size(); ++i) {
      if (origin(out[i]) == v) separateFans(out[i], out[0]);
    }
  }
  if (!out.empty()) zip(out[0]);
  for (const std::vector<uint32_t>* around : {&aroundU, &aroundV}) {
    for (uint32_t e : *around) {
      if (alive_[e / 3]) touched.push_back(e / 3);
    }
  }
  return keepIfClear(touched, from);
}

// Where the boundary around origin(h) comes in from the vertex it goes out to
// (a hole of two edges, left by collapsing its others), the two edges become
// one inside.
void TopSurface::zip(uint32_t h) {
  std::vector<uint32_t> around;
  if (!fan(h, around)) return;
  const uint32_t out = around.front(), in = prev(around.back());
  if (out != next(in) && dest(out) == origin(in)) link(out, in);
}

// Two triangles on the same three vertices, turned opposite ways and joined
// along an edge, go together; the triangles beyond them join across.
bool TopSurface::unpillow(uint32_t t, std::vector<uint32_t>& touched) {
  uint32_t u = none;
  for (uint32_t h = 3 * t; h < 3 * t + 3 && u == none; ++h) {
    const uint32_t g = twin_[h];
    if (g == none) continue;
    Facet a = tri_[t], b = tri_[g / 3];
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a == b) u = g / 3;
  }
  if (u == none) return false;
  journal_.clear();
  std::vector<std::pair<uint32_t, uint32_t>> beyond;
  for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) {
    for (uint32_t g = 3 * u; g < 3 * u + 3; ++g) {
      if (origin(g) != dest(h) || dest(g) != origin(h) || twin_[h] == g) continue;
      beyond.push_back({twin_[h], twin_[g]});
    }
  }
  for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) setTwin(h, none);
  for (uint32_t g = 3 * u; g < 3 * u + 3; ++g) setTwin(g, none);
  kill(t);
  kill(u);
  const std::size_t from = touched.size();
  for (const auto& [a, b] : beyond) {
    link(a, b);
    for (uint32_t e : {a, b}) {
      if (e != none) touched.push_back(e / 3);
    }
  }
  return keepIfClear(touched, from);
}

// Takes away origin(h), a vertex inside with one fan, and fills the polygon of
// its neighbours by cutting off ears (a corner that turns counter-clockwise
// with no other corner in or on its triangle), when every new diagonal is no
// edge yet. The polygon is simple, so ears are there unless rounding put its
// corners on a line; then nothing changes.
bool TopSurface::removeVertex(uint32_t h, std::vector<uint32_t>& touched) {
  std::vector<uint32_t> around;
  if (fan(h, around) || around.size() < 3) return false;
  const std::size_t k = around.size();
  std::vector<uint32_t> ring(k), outer(k);
  for (std::size_t i = 0; i < k; ++i) {
    ring[i] = dest(around[i]);
    outer[i] = twin_[next(around[i])];
  }
  std::vector<uint32_t> sorted = ring;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;
  // Ear clipping on positions in the ring; at most k - 2 ears, each found in k^2 tests.
  std::vector<std::size_t> left(k);
  std::iota(left.begin(), left.end(), std::size_t{0});
  std::vector<std::array<std::size_t, 3>> made;
  while (left.size() > 3) {
    bool cut = false;
    for (std::size_t i = 0; i < left.size() && !cut; ++i) {
      const std::size_t a = left[(i + left.size() - 1) % left.size()], b = left[i],
                        c = left[(i + 1) % left.size()];
      const GridPoint &pa = at_[ring[a]], &pb = at_[ring[b]], &pc = at_[ring[c]];
      if (!(orientation(pa, pb, pc) > 0)) continue;
      bool empty = true;
      for (std::size_t o : left) {
        if (o == a || o == b || o == c) continue;
        const GridPoint& q = at_[ring[o]];
        empty = empty && !(orientation(pa, pb, q) >= 0 && orientation(pb, pc, q) >= 0 &&
                           orientation(pc, pa, q) >= 0);
      }
      if (!empty) continue;
      // The diagonal a-c must be no edge yet.
      std::vector<uint32_t> aroundA, na;
      neighbours(aroundA, fan(twin_[around[a]], aroundA), na);  // out of ring[a]
      if (std::binary_search(na.begin(), na.end(), place_[ring[c]])) continue;
      made.push_back({a, b, c});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      cut = true;
    }
    if (!cut) return false;
  }
  if (!(orientation(at_[ring[left[0]]], at_[ring[left[1]]], at_[ring[left[2]]]) > 0)) return false;
  made.push_back({left[0], left[1], left[2]});

  journal_.clear();
  const std::size_t from = touched.size();
  std::vector<uint32_t> slots;
  for (uint32_t e : around) slots.push_back(e / 3);
  for (std::size_t i = 0; i < k; ++i) {
    for (uint32_t e = 3 * slots[i]; e < 3 * slots[i] + 3; ++e) setTwin(e, none);
  }
  for (std::size_t i = 0; i < k; ++i) {
    if (outer[i] != none) setTwin(outer[i], none);
  }
  for (std::size_t m = 0; m < made.size(); ++m) {
    const uint32_t t = slots[m];
    for (uint32_t c = 0; c < 3; ++c) setCorner(3 * t + c, ring[made[m][c]]);
    touched.push_back(t);
  }
  for (std::size_t m = made.size(); m < k; ++m) kill(slots[m]);
  // Twins: a side on the ring takes the triangle beyond it, a diagonal its pair.
  for (std::size_t m = 0; m < made.size(); ++m) {
    for (uint32_t c = 0; c < 3; ++c) {
      const std::size_t a = made[m][c], b = made[m][(c + 1) % 3];
      const uint32_t e = 3 * slots[m] + c;
      if (b == (a + 1) % k) {
        link(e, outer[a]);
        continue;
      }
      for (std::size_t n = 0; n < made.size(); ++n) {
        for (uint32_t d = 0; d < 3; ++d) {
          if (made[n][d] == b && made[n][(d + 1) % 3] == a) link(e, 3 * slots[n] + d);
        }
      }
    }
  }
  return keepIfClear(touched, from);
}

// Takes away the triangle of boundary half-edge h: the boundary then runs
// along its other sides. A vertex on the boundary whose fan held it in the
// middle gets one vertex per fan.
bool TopSurface::peel(uint32_t h, std::vector<uint32_t>& touched) {
  if (twin_[h] != none) return false;
  const uint32_t a = twin_[next(h)], b = twin_[prev(h)];  // out of the far corner, into it
  const std::size_t from = touched.size();
  journal_.clear();
  for (uint32_t side : {next(h), prev(h)}) {
    const uint32_t across = twin_[side];
    if (across == none) continue;
    setTwin(across, none);
    setTwin(side, none);
    touched.push_back(across / 3);
  }
  kill(h / 3);
  if (a != none && b != none) separateFans(a, next(b));
  for (uint32_t e : {a, b}) {
    if (e != none) zip(e);
  }
  return keepIfClear(touched, from);
}

// Takes away triangle t, flat, with the flat triangles joined to it across
// edges: rounded onto one line, they cover nothing, where each alone could
// only be peeled into coasts that run back along that line. Their edges to
// the triangles around become coast; a vertex left with several fans gets one
// vertex per fan. Visits each triangle of the group once.
bool TopSurface::dropFlatGroup(uint32_t t, std::vector<uint32_t>& touched) {
  std::vector<uint32_t> group = {t};
  for (std::size_t i = 0; i < group.size(); ++i) {
    for (uint32_t h = 3 * group[i]; h < 3 * group[i] + 3; ++h) {
      const uint32_t g = twin_[h];
      if (g != none && orient(g / 3) == 0 &&
          std::find(group.begin(), group.end(), g / 3) == group.end()) {
        group.push_back(g / 3);
      }
    }
  }
  journal_.clear();
  const std::size_t from = touched.size();
  takeAway(group, touched);
  return keepIfClear(touched, from);
}

// Takes the triangles of `group` away: their edges to the triangles around
// become coast, and a vertex left with several fans gets one vertex per fan.
void TopSurface::takeAway(const std::vector<uint32_t>& group, std::vector<uint32_t>& touched) {
  std::vector<uint32_t> outward;  // half-edges around the group, now coast
  for (uint32_t f : group) {
    for (uint32_t h = 3 * f; h < 3 * f + 3; ++h) {
      const uint32_t g = twin_[h];
      if (g != none && std::find(group.begin(), group.end(), g / 3) == group.end()) {
        setTwin(g, none);
        outward.push_back(g);
        touched.push_back(g / 3);
      }
      setTwin(h, none);
    }
  }
  for (uint32_t f : group) kill(f);
  // Each coast half-edge out of a vertex of the group: a second one in
  // another fan gets a vertex of its own.
  for (uint32_t g : outward) {
    for (uint32_t e : {g, next(g)}) {
      for (uint32_t k : outward) {
        if (k != g && origin(k) == origin(e)) separateFans(k, e);
      }
    }
  }
}

// Replaces the edge of h and the triangle across it by the other diagonal of
// their quadrilateral, when both new triangles turn counter-clockwise and
// that diagonal is no edge yet.
bool TopSurface::flip(uint32_t h, std::vector<uint32_t>& touched) {
  const uint32_t g = twin_[h];
  if (g == none) return false;
  const uint32_t t = h / 3, u = g / 3;
  const uint32_t p = origin(h), q = dest(h), m = origin(prev(h)), r = origin(prev(g));
  if (!(orientation(at_[p], at_[r], at_[m]) > 0) || !(orientation(at_[r], at_[q], at_[m]) > 0)) {
    return false;
  }
  std::vector<uint32_t> aroundM, nm;
  neighbours(aroundM, fan(prev(h), aroundM), nm);
  if (std::binary_search(nm.begin(), nm.end(), place_[r])) return false;
  const uint32_t qm = twin_[next(h)], mp = twin_[prev(h)];
  const uint32_t pr = twin_[next(g)], rq = twin_[prev(g)];
  journal_.clear();
  const Facet ft = {p, r, m}, fu = {r, q, m};
  for (uint32_t k = 0; k < 3; ++k) setCorner(3 * t + k, ft[k]), setCorner(3 * u + k, fu[k]);
  link(3 * t, pr);
  link(3 * t + 1, 3 * u + 2);
  link(3 * t + 2, mp);
  link(3 * u, rq);
  link(3 * u + 1, qm);
  touched.push_back(t);
  touched.push_back(u);
  journal_.clear();  // inside: the boundary stays as it was
  return true;
}

// Whether the other diagonal of h's quadrilateral is longer than h: a short
// edge is flipped only to a longer one, so flips cannot go round in a cycle.
bool TopSurface::longerFlipped(uint32_t h) const {
  const uint32_t g = twin_[h];
  return g != none &&
         squaredDistance(at_[origin(prev(h))], at_[origin(prev(g))]) > squaredLength(h);
}

// The edge of h collapsed one way or the other, or flipped to a longer one:
// first without moving a boundary vertex inwards, then moving one.
bool TopSurface::collapseEither(uint32_t h, std::vector<uint32_t>& touched) {
  const uint32_t g = twin_[h];
  const uint32_t u = origin(h), v = dest(h);
  // A sliver beside the edge that a collapse would turn over is flipped away
  // first, twice at most.
  for (int round = 0; round < 3; ++round) {
    blockers_.clear();
    for (bool moveBoundary : {false, true}) {
      for (bool midway : {false, true}) {
        if (collapse(h, moveBoundary, midway, touched) ||
            (g != none && collapse(g, moveBoundary, midway, touched))) {
          return true;
        }
      }
      if (!moveBoundary && round == 0 && longerFlipped(h) && flip(h, touched)) return true;
    }
    bool flipped = false;
    for (std::size_t i = 0; i < blockers_.size() && !flipped && round < 2; ++i) {
      flipped = alive_[blockers_[i] / 3] && flip(next(blockers_[i]), touched);
    }
    if (flipped && (origin(h) != u || dest(h) != v || twin_[h] != g)) return false;
    if (!flipped) break;
  }
  // A corner of the edge's triangles with three triangles around it, inside
  // the triangle of its neighbours, keeps the ends from joining: it goes first.
  std::vector<uint32_t> around;
  for (uint32_t e : {next(h), prev(h), g == none ? none : next(g), g == none ? none : prev(g)}) {
    if (e == none || fan(e, around) || around.size() != 3) continue;
    for (uint32_t f : around) {
      if (collapse(f, false, false, touched)) return true;
    }
  }
  for (uint32_t e : {h, g}) {
    if (e != none && removeVertex(e, touched)) return true;
  }
  return peel(h, touched);
}

// The coast vertices that lie in or on a triangle turning counter-clockwise
// of which they are no corner, each by a coast half-edge out of it, with that
// triangle: land on land. The coast vertices are sorted by the column and row
// of their cell; each triangle looks up the cells of its bounding box, a
// column at a time.
std::vector<std::pair<uint32_t, uint32_t>> TopSurface::cornersInside() const {
  std::vector<uint32_t> coast, out(at_.size(), none);
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (alive_[h / 3] && twin_[h] == none) coast.push_back(origin(h)), out[origin(h)] = h;
  }
  const Squares cells(cellSteps_, at_, coast);
  auto key = [&](int64_t c) {
    return static_cast<int64_t>(std::floor(c / cellSteps_)) + (1 << 30);
  };
  std::vector<std::pair<uint32_t, uint32_t>> inside;
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    if (!alive_[t] || !(orient(t) > 0)) continue;
    const GridPoint &a = at_[tri_[t][0]], &b = at_[tri_[t][1]], &c = at_[tri_[t][2]];
    const int64_t x0 = key(std::min({a.x, b.x, c.x})), x1 = key(std::max({a.x, b.x, c.x}));
    const int64_t y0 = key(std::min({a.y, b.y, c.y})), y1 = key(std::max({a.y, b.y, c.y}));
    for (int64_t x = x0; x <= x1; ++x) {
      const uint64_t column = static_cast<uint64_t>(x) << 32;
      auto from = std::lower_bound(
          cells.order.begin(), cells.order.end(), column | static_cast<uint64_t>(y0),
          [](const Squares::Entry& e, uint64_t k) { return e.square < k; });
      for (; from != cells.order.end() && from->square <= (column | static_cast<uint64_t>(y1));
           ++from) {
        const GridPoint& p = from->at;
        const uint32_t v = from->v;
        if (place_[v] == place_[tri_[t][0]] || place_[v] == place_[tri_[t][1]] ||
            place_[v] == place_[tri_[t][2]]) {
          continue;
        }
        if (orientation(a, b, p) >= 0 && orientation(b, c, p) >= 0 && orientation(c, a, p) >= 0) {
          inside.push_back({out[v], t});
        }
      }
    }
  }
  return inside;
}

// Of two triangles, the one of less signed area.
uint32_t TopSurface::lesser(uint32_t t, uint32_t u) const { return orient(u) < orient(t) ? u : t; }

// Takes the triangles of `bad` away one by one, each not as a step that could
// be taken back, and indexes the coast they bare; returns whether there were any.
bool TopSurface::cutAll(const std::vector<uint32_t>& bad) {
  std::vector<uint32_t> touched;
  for (uint32_t t : bad) {
    if (!alive_[t]) continue;
    touched.clear();
    takeAway({t}, touched);
    journal_.clear();
    for (uint32_t u : touched) indexBoundary(u);
  }
  return !bad.empty();
}

// The triangles at the faults of the surface, the lesser of two at each: one
// that does not turn counter-clockwise; of the triangles of two coast edges
// that meet, the one of less signed area; of a fan that lies on itself, the
// less of its first and last, which lie on each other; for a coast vertex on
// a triangle, the less of that triangle and the least of the vertex's fan.
// Once every step is `finished`, also at an edge shorter than `shortest`, a
// vertex with two fans and two vertices closer than `meld`, the least
// triangle of their fans.
std::vector<uint32_t> TopSurface::faults(bool finished, double shortest, double meld) const {
  const double limit = (shortest / step_) * (shortest / step_);
  const double near = (meld / step_) * (meld / step_);
  std::vector<uint32_t> bad, around, other, coastOut(at_.size(), none);
  std::vector<char> seen(at_.size(), 0);
  // The least triangle of the fan of a half-edge, and of the fans of two.
  auto leastOfFan = [&](uint32_t h) {
    fan(h, other);
    uint32_t least = h / 3;
    for (uint32_t e : other) least = lesser(least, e / 3);
    return least;
  };
  auto leastOfFans = [&](uint32_t h, uint32_t g) { return lesser(leastOfFan(h), leastOfFan(g)); };
  struct Placed {
    GridPoint at;
    uint32_t h;
  };
  std::vector<Placed> used;  // a half-edge out of each vertex, at its place
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (!alive_[h / 3]) continue;
    const uint32_t v = origin(h);
    if (!(orient(h / 3) > 0) || (finished && static_cast<double>(squaredLength(h)) < limit)) {
      bad.push_back(h / 3);
    }
    if (!seen[v]) seen[v] = 1, used.push_back({at_[v], h});
    if (twin_[h] != none) continue;
    const uint32_t e = crossing(h);
    if (e != none) bad.push_back(lesser(h / 3, e / 3));
    if (wraps(h, around)) bad.push_back(lesser(around.front() / 3, around.back() / 3));
    if (finished && coastOut[v] != none) bad.push_back(leastOfFans(h, coastOut[v]));
    coastOut[v] = h;
  }
  for (const auto& [h, t] : cornersInside()) bad.push_back(lesser(t, leastOfFan(h)));
  // Vertices closer than `meld`: a sweep in x.
  std::sort(used.begin(), used.end(), [](const Placed& p, const Placed& q) {
    return p.at.x != q.at.x ? p.at.x < q.at.x : p.at.y < q.at.y;
  });
  for (std::size_t i = 0; finished && i < used.size(); ++i) {
    for (std::size_t k = i + 1; k < used.size(); ++k) {
      const double dx = static_cast<double>(used[k].at.x - used[i].at.x);
      if (dx * dx >= near) break;
      if (static_cast<double>(squaredDistance(used[i].at, used[k].at)) < near) {
        bad.push_back(leastOfFans(used[i].h, used[k].h));
      }
    }
  }
  std::sort(bad.begin(), bad.end());
  bad.erase(std::unique(bad.begin(), bad.end()), bad.end());
  return bad;
}

// Rounding to the grid can put a corner across another coast, turn a fan
// past a full turn or put a thin island onto other land, which no step could
// mend since each keeps the coasts it touches clear and the fans at them
// single; and it can tangle triangles so that no step turns them back. The
// triangles at such faults go, round after round: each round but the last
// takes a triangle away, so there are no more rounds than triangles.
void TopSurface::cutOverlaps() {
  while (cutAll(faults(false))) {
  }
}

// First the triangles that do not turn counter-clockwise; then those left,
// and the overlaps, are cut away; then the short edges, shortest first.
// Every step that mends removes a vertex (a collapse) or a triangle that does
// not turn counter-clockwise (a flip, whose two new triangles do, while a
// collapse never turns one that did; a flat group, which goes and adds none)
// or, on a short edge, flips it to the other diagonal, which is longer.
// Between two steps that remove something, flips only lengthen edges, so the
// edge lengths, sorted, grow and no triangulation of the same vertices comes
// back; there are finitely many, and at most as many removing steps as
// vertices and triangles. Each step queues only the few triangles or edges it
// changed: both loops end.
void TopSurface::mend(double shortest) {
  std::vector<uint32_t> touched;
  std::vector<uint32_t> work;
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    if (!(orient(t) > 0)) work.push_back(t);
  }
  while (!work.empty()) {
    const uint32_t t = work.back();
    work.pop_back();
    if (!alive_[t] || orient(t) > 0) continue;
    uint32_t side[3] = {3 * t, 3 * t + 1, 3 * t + 2};  // shortest first
    std::sort(side, side + 3,
              [&](uint32_t a, uint32_t b) { return squaredLength(a) < squaredLength(b); });
    // The corner opposite the longest side joins an end of that side (it lies
    // on or beyond it), or the side is flipped, or another side collapses.
    touched.clear();
    const uint32_t toP = prev(side[2]), toQ = next(side[2]);  // from the corner, to its ends
    bool mended = unpillow(t, touched);
    for (bool moveBoundary : {false, true}) {
      mended = mended || collapse(toP, moveBoundary, false, touched);
      mended = mended || (twin_[toQ] != none && collapse(twin_[toQ], moveBoundary, false, touched));
    }
    mended = mended || flip(side[2], touched);
    for (int k = 0; k < 3 && !mended; ++k) mended = collapseEither(side[k], touched);
    mended = mended || (orient(t) == 0 && dropFlatGroup(t, touched));
    if (mended) work.insert(work.end(), touched.begin(), touched.end());
  }

  cutOverlaps();

  const double limit = (shortest / step_) * (shortest / step_);
  struct Short {
    uint32_t h, from, to;
  };
  // The short edges in four bands of squared length, each a quarter of the
  // limit's: the shortest band first, each band last in first out, so that
  // the edges a step queues, beside it, come next while their triangles are
  // in the cache.
  std::vector<std::vector<Short>> edges(4);
  std::size_t lowest = edges.size();  // no band below it holds an edge
  auto queue = [&](uint32_t h) {
    const double length = static_cast<double>(squaredLength(h));
    if (length < limit && (twin_[h] == none || h < twin_[h])) {
      const auto bucket =
          static_cast<std::size_t>(length / limit * static_cast<double>(edges.size()));
      edges[bucket].push_back({h, origin(h), dest(h)});
      lowest = std::min(lowest, bucket);
    }
  };
  // A pass over the short edges left, as long as the one before mended one,
  // sixteen at most.
  for (int pass = 0, progress = 1; progress && pass < 16; ++pass) {
    progress = 0;
    for (uint32_t h = 0; h < twin_.size(); ++h) {
      if (alive_[h / 3]) queue(h);
    }
    while (lowest < edges.size()) {
      if (edges[lowest].empty()) {
        ++lowest;
        continue;
      }
      const Short e = edges[lowest].back();
      edges[lowest].pop_back();
      if (!alive_[e.h / 3] || origin(e.h) != e.from || dest(e.h) != e.to) continue;
      touched.clear();
      if (!collapseEither(e.h, touched)) continue;
      progress = 1;
      for (uint32_t t : touched) {
        for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) {
          queue(h);
          if (twin_[h] != none) queue(twin_[h]);
        }
      }
    }
  }
}

std::vector<uint32_t> TopSurface::partOf() const {
  Groups parts(tri_.size());
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (alive_[h / 3] && twin_[h] != none) parts.join(h / 3, twin_[h] / 3);
  }
  std::vector<uint32_t> part(tri_.size());
  for (uint32_t t = 0; t < tri_.size(); ++t) part[t] = parts.find(t);
  return part;
}

void TopSurface::dropThinParts(double thinnest) {
  const std::vector<uint32_t> part = partOf();
  std::vector<double> area(tri_.size(), 0.0), perimeter(tri_.size(), 0.0);
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    if (!alive_[t]) continue;
    area[part[t]] += static_cast<double>(orient(t)) / 2;
    for (uint32_t h = 3 * t; h < 3 * t + 3; ++h) {
      if (twin_[h] == none) perimeter[part[t]] += std::sqrt(static_cast<double>(squaredLength(h)));
    }
  }
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    const uint32_t p = part[t];
    if (alive_[t] && !(2 * area[p] * step_ >= thinnest * perimeter[p])) alive_[t] = 0;
  }
}

// Gives the fan of h a vertex of its own, at the same place, when h2 (out of
// the same vertex) is in another fan: a pinch, where parts touch at a point,
// becomes one vertex per fan, so that every vertex has one fan.
void TopSurface::separateFans(uint32_t h, uint32_t h2) {
  std::vector<uint32_t> around;
  fan(h, around);
  if (std::find(around.begin(), around.end(), h2) != around.end()) return;
  const uint32_t copy = copyVertex(origin(h));
  for (uint32_t e : around) setCorner(e, copy);
}

// Vertices closer than `apart` to another (the copies of a pinch, which
// share a place; vertices across a sliver or a narrow strait) move away from
// it: a slicer melds such vertices into one and tears its mesh there. One
// pass over the vertices crowded as it begins, square by square, so a vertex
// moves once. A crowded
// one takes the first of nine places (1, 1.5 or 2 times `apart` from the
// nearest crowding vertex, away from it; or as far into its fan, along the
// bisector of its open side; or toward the middle of its neighbours) at which
// its triangles still turn counter-clockwise, no vertex stands within `apart`
// and no coast crosses another. A copy of a pinch that finds none still parts
// from its twin: into its fan by the largest of 0.05 mm, half that, ... (at
// most twelve tries) that keeps its triangles turning and every vertex
// `shortest` away. A vertex that cannot move joins a neighbour instead, and
// where it cannot join either, the smaller of its fan and the crowding
// vertex's goes.
bool TopSurface::moveCrowdedApart(double apart, double shortest) {
  std::vector<uint32_t> out(at_.size(), none);  // a half-edge out of each vertex used
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (alive_[h / 3]) out[origin(h)] = h;
  }
  const double reach = apart / step_, weakest = (shortest / step_) * (shortest / step_);
  const double apartSquared = reach * reach;
  std::vector<uint32_t> used;
  for (uint32_t v = 0; v < at_.size(); ++v) {
    if (out[v] != none) used.push_back(v);
  }
  // Only a vertex within `apart` of another as the pass begins is crowded in
  // it: a move keeps every vertex `apart` away. Those that the copies of a
  // join or a pinch's last resort bring near are the next pass's.
  std::vector<char> crowded(at_.size(), 0);
  const Squares fine(reach + 1, at_, used);
  Squares::Runs runs = fine.start();
  for (const Squares::Entry& u : fine.order) {
    fine.advance(runs, u);
    for (const auto& [from, to] : runs) {
      for (const Squares::Entry* w = from; w != to && !crowded[u.v]; ++w) {
        crowded[u.v] =
            w->v != u.v && static_cast<double>(squaredDistance(u.at, w->at)) < apartSquared;
      }
    }
  }
  if (std::none_of(crowded.begin(), crowded.end(), [](char c) { return c != 0; })) return false;
  // A vertex moves by at most max(2 apart, 0.05 mm) and two steps: two within
  // `apart` now stood within a square's side of each other before any move, so
  // in squares side by side or the same.
  const Squares squares(std::max(5 * reach + 4, reach + 0.1 / step_) + 1, at_, used);
  std::vector<uint32_t> around, others;
  std::vector<char> gone(at_.size(), 0);  // joined to another here
  bool cut = false;
  runs = squares.start();
  for (const Squares::Entry& entry : squares.order) {
    const uint32_t u = entry.v;
    squares.advance(runs, entry);
    if (gone[u] || !crowded[u]) continue;
    const GridPoint place = at_[u];
    auto forNear = [&](auto&& visit) {
      for (const auto& [from, to] : runs) {
        for (const Squares::Entry* k = from; k != to; ++k) {
          if (k->v != u && !gone[k->v]) visit(k->v);
        }
      }
    };
    uint32_t nearest = none;
    bool copy = false;
    double least = apartSquared;
    forNear([&](uint32_t w) {
      const double d = static_cast<double>(squaredDistance(place, at_[w]));
      copy = copy || d == 0;
      if (d < least) least = d, nearest = w;
    });
    if (nearest == none) continue;
    others.clear();
    forNear([&](uint32_t w) { others.push_back(w); });
    const bool open = fan(out[u], around);
    // A place keeps the fan a fan: its triangles turn counter-clockwise and, on
    // the coast, its two coast edges meet no edge across it (else the fan
    // would wrap past a full turn, its triangles on each other).
    auto keeps = [&](const GridPoint& moved, double closest) {
      for (uint32_t e : around) {
        if (!(orientation(moved, at_[dest(e)], at_[origin(prev(e))]) > 0)) return false;
      }
      const uint32_t first = dest(around.front()), last = origin(prev(around.back()));
      for (std::size_t k = 0; open && k < around.size(); ++k) {
        const uint32_t a = dest(around[k]), b = origin(prev(around[k]));
        for (uint32_t end : {first, last}) {
          if (a != end && b != end && segmentsMeet(moved, at_[end], at_[a], at_[b])) return false;
        }
      }
      for (uint32_t w : others) {
        if (static_cast<double>(squaredDistance(moved, at_[w])) < closest) return false;
      }
      journal_.clear();
      moveVertex(u, moved);
      setPlace(u, newPlace_++);  // alone at its new place; the copies it leaves keep theirs
      std::vector<uint32_t> touched;
      for (uint32_t e : around) touched.push_back(e / 3);
      return keepIfClear(touched, 0);
    };
    // Into the fan: along the bisector of the angle from its first boundary
    // edge counter-clockwise to its last (none when the fan is closed).
    double dx = 0, dy = 0;
    if (open) {
      auto angle = [&](uint32_t w) {
        return std::atan2(static_cast<double>(at_[w].y - place.y),
                          static_cast<double>(at_[w].x - place.x));
      };
      const double first = angle(dest(around.front()));
      double span = angle(origin(prev(around.back()))) - first;
      if (span <= 0) span += 2 * M_PI;
      dx = std::cos(first + span / 2), dy = std::sin(first + span / 2);
    }
    // Directions to try: away from the nearest, into the fan, toward the middle
    // of its neighbours (unit vectors; a zero one is skipped).
    const GridPoint& from = at_[nearest];
    double mx = 0, my = 0;
    for (uint32_t e : around) {
      mx += static_cast<double>(at_[dest(e)].x - place.x);
      my += static_cast<double>(at_[dest(e)].y - place.y);
    }
    const double ways[3][2] = {
        {static_cast<double>(place.x - from.x), static_cast<double>(place.y - from.y)},
        {dx, dy},
        {mx, my}};
    bool moved = false;
    for (double f : {1.0, 1.5, 2.0}) {
      const double d = f * reach + 2;  // two steps past, for the rounding
      for (int w = 0; w < 3 && !moved; ++w) {
        const double length = std::hypot(ways[w][0], ways[w][1]);
        if (length == 0) continue;
        const GridPoint& start = w == 0 ? from : place;  // to d from the nearest, or by d
        moved = keeps({start.x + std::llround(d * ways[w][0] / length),
                       start.y + std::llround(d * ways[w][1] / length)},
                      apartSquared);
      }
    }
    for (int k = 0; k < 12 && copy && open && !moved; ++k) {
      const double d = std::ldexp(0.05 / step_, -k);
      moved = keeps({place.x + std::llround(d * dx), place.y + std::llround(d * dy)}, weakest);
    }
    if (moved) continue;
    // Else it joins a neighbour: the nearest, where one edge parts them (a
    // sliver on either side), by flipping that edge and collapsing the new one;
    // or the other end of its shortest edge that can be collapsed. Two coast
    // vertices are not joined across the inside: parts would touch at a point.
    std::vector<uint32_t> touched, scratch;
    auto join = [&](uint32_t h) {
      if (twin_[h] != none && fan(h, scratch) && fan(next(h), scratch)) return false;
      return collapse(h, true, false, touched);
    };
    for (uint32_t e : around) {
      const uint32_t opposite = next(e), across = twin_[opposite];
      if (across == none || origin(prev(across)) != nearest || !flip(opposite, touched)) continue;
      join(3 * (opposite / 3) + 1);  // the nearest into u, after the flip
      break;
    }
    if (touched.empty()) {
      std::sort(around.begin(), around.end(),
                [&](uint32_t a, uint32_t b) { return squaredLength(a) < squaredLength(b); });
      for (std::size_t k = 0; k < around.size() && !join(around[k]); ++k) {
      }
    }
    // Neither moves nor joins (the tip of a spike in a narrow gap, say): of
    // the two, the fan that covers less goes.
    if (touched.empty()) {
      auto area = [&](std::vector<uint32_t>& fanOf, uint32_t v) {
        fan(out[v], fanOf);
        int64_t sum = 0;
        for (uint32_t e : fanOf) sum += orient(e / 3);
        return sum;
      };
      if (area(scratch, nearest) < area(around, u)) around.swap(scratch);
      std::vector<uint32_t> group;
      for (uint32_t e : around) group.push_back(e / 3);
      journal_.clear();
      takeAway(group, touched);
      cut = keepIfClear(touched, 0) || cut;
    }
    out.resize(at_.size(), none);  // a cut gives the vertices of a pinch copies
    for (uint32_t t : touched) {
      for (uint32_t h = 3 * t; h < 3 * t + 3 && alive_[t]; ++h) out[origin(h)] = h;
    }
    // A vertex whose triangles all went, joined or cut away, is gone.
    for (uint32_t v : {u, nearest}) gone[v] = !alive_[out[v] / 3] || origin(out[v]) != v;
  }
  return cut;
}

// The triangles at the faults that moving crowded corners apart left (copies
// of a pinch that could not part, corners that a slicer would meld, land
// that a move laid on land, an edge too short) go. Once none is left the
// boundary index goes too: no step follows.
bool TopSurface::cutFaults(double shortest, double meld) {
  const bool cut = cutAll(faults(true, shortest, meld));
  if (!cut) cells_.clear();
  return cut;
}

std::vector<Facet> TopSurface::triangles() const {
  std::vector<Facet> out;
  for (uint32_t t = 0; t < tri_.size(); ++t) {
    if (alive_[t]) out.push_back(tri_[t]);
  }
  return out;
}

std::vector<std::array<uint32_t, 2>> TopSurface::boundary() const {
  std::vector<std::array<uint32_t, 2>> out;
  for (uint32_t h = 0; h < twin_.size(); ++h) {
    if (alive_[h / 3] && twin_[h] == none) out.push_back({origin(h), dest(h)});
  }
  return out;
}

std::size_t TopSurface::parts() const {
  const std::vector<uint32_t> part = partOf();
  std::size_t n = 0;
  for (uint32_t t = 0; t < tri_.size(); ++t) n += alive_[t] && part[t] == t;
  return n;
}

bool TopSurface::empty() const {
  return std::none_of(alive_.begin(), alive_.end(), [](char a) { return a != 0; });
}
