#include "mesh/land_solid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

// ---------------------------------------------------------------------------
// The solid is watertight by construction: every corner of every facet is an
// entry of one vertex table, computed once. The fans' corners are the cell
// mesh's sites and corners, shared as the mesh shares them; a point where an edge crosses the sea
// plane or a side of the square is computed once per edge, from its two ends taken in the order of
// their indices, and every polygon that has the edge takes that entry. Walls
// stand on the surface's boundary edges and reuse their vertices; the bottom is
// the surface's own triangulation, flattened.
//
// Float millimetres round a coordinate by up to half of 2^-24 of the model's
// size. So that no facet collapses or folds when its corners are rounded:
// - a crossing that would come within a grain (2^-22 of the width, 0.036 um at
//   150 mm, a few float steps) of an end of its edge is not made; that end counts
//   as lying on the plane instead;
// - where land would touch land at a single vertex (a pinch, which no solid can
//   have), each polygon's corner there is cut off 64 grains (2.3 um) from the vertex;
// - vertices that still round to one float position become one vertex, and a
//   facet whose corners round onto one line is flipped away (settle).
// Land regions too small for any printer (crumbs) are left out.

struct Point {
  double x, y;  // millimetres (the map's units before the scale is known)
  double z;     // height, in the arrays' units
};

using Polygon = std::vector<uint32_t>;
using Facet = std::array<uint32_t, 3>;  // three vertex indices

uint64_t directedKey(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }
uint64_t edgeKey(uint32_t a, uint32_t b) { return directedKey(std::min(a, b), std::max(a, b)); }

uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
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

// The surface of the cell fans: one point per site and per distinct corner of
// the cell mesh, numbered in the order the fan triangles (site, corner j,
// corner j - 1) first use them, at the heights of the viewer's arrays; one
// triangle per fan triangle, counter-clockwise seen from above.
struct Fans {
  std::vector<Point> points;  // x, y in the map's units
  std::vector<Facet> triangles;
};

Fans readFans(const CellMesh& mesh, float heightScale) {
  Fans fans;
  std::vector<uint32_t> pointOf(mesh.corners().size(), UINT32_MAX);  // per distinct corner
  auto cornerPoint = [&](uint32_t corner) {
    if (pointOf[corner] == UINT32_MAX) {
      const MeshCorner& c = mesh.corners()[corner];
      pointOf[corner] = static_cast<uint32_t>(fans.points.size());
      fans.points.push_back({c.x, c.y, cornerHeight(heightScale, c.sum)});
    }
    return pointOf[corner];
  };
  const uint32_t* corners = mesh.cellCorners().data();
  for (const MeshCell& cell : mesh.cells()) {
    const uint32_t site = static_cast<uint32_t>(fans.points.size());
    fans.points.push_back({cell.x, cell.y, heightScale * cell.height});
    const uint32_t n = cell.cornerCount;
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t u = cornerPoint(corners[j]);
      const uint32_t v = cornerPoint(corners[j == 0 ? n - 1 : j - 1]);
      // The viewer's (site, corner j, corner j - 1) runs clockwise seen from
      // above. A triangle with a repeated corner covers nothing.
      if (u != v) fans.triangles.push_back({site, v, u});
    }
    corners += n;
  }
  return fans;
}

// A half-space: keeps the points where sense * (coordinate - at) >= 0; axis 0
// is x, 1 is y, 2 the height.
struct HalfSpace {
  int axis;
  double at;
  double sense;
};

double coordinate(const Point& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The triangulated top of the solid: land, and with a plate the sea between it
// flattened onto the sea plane.
struct Top {
  std::vector<Point> vertices;
  std::vector<Facet> triangles;
};

class Clipper {
 public:
  // `grain` is the smallest feature kept, in the points' units; the first pass,
  // which only measures the land, goes without one (0).
  Clipper(std::vector<Point> points, std::vector<Facet> triangles, float seaLevel, bool plate,
          double grain, std::array<HalfSpace, 4> sides)
      : points_(std::move(points)),
        fans_(std::move(triangles)),
        seaLevel_(seaLevel),
        plate_(plate),
        grain_(grain),
        sides_(sides),
        cut_(points_.size(), 0) {}

  // Clips, triangulates, and cuts the land off pinch vertices until there is none.
  Top run() {
    for (;;) {
      clipAll();
      triangulate();
      if (grain_ > 0) settle();
      if (plate_) break;
      dropCrumbs();
      if (grain_ == 0 || !cutPinches()) break;
    }
    return {vertices_, top_};
  }

 private:
  // -------------------------------------------------------------------------
  // Clipping, one half-space at a time: the sea plane, then the four sides.

  void clipAll() {
    vertices_ = points_;
    sea_.clear();
    land_.clear();
    std::vector<Polygon> fans;
    fans.reserve(fans_.size());
    for (const Facet& t : fans_) fans.push_back({t[0], t[1], t[2]});

    // The sea plane: land above it; with a plate, also the sea below it.
    const HalfSpace plane{2, seaLevel_, 1.0};
    startStage(plane, {&fans});
    cutPoints_.clear();
    for (const Polygon& p : fans) {
      Polygon above = clipped(p, 1);
      if (!above.empty()) land_.push_back(cutShort(above));
      if (plate_) {
        Polygon below = clipped(p, -1);
        if (!below.empty()) sea_.push_back(std::move(below));
      }
    }
    for (const HalfSpace& side : sides_) {
      startStage(side, {&land_, &sea_});
      for (std::vector<Polygon>* set : {&land_, &sea_}) {
        std::vector<Polygon> kept;
        for (const Polygon& p : *set) {
          Polygon inside = clipped(p, 1);
          if (!inside.empty()) kept.push_back(std::move(inside));
        }
        *set = std::move(kept);
      }
    }
  }

  double side(uint32_t v) const {
    return stage_.sense * (coordinate(vertices_[v], stage_.axis) - stage_.at);
  }

  // The signs of every vertex for the half-space; with a grain, an end that a
  // crossing would come within a grain of counts as on the plane, until no
  // crossing does (signs only ever turn to 0, so this ends).
  void startStage(const HalfSpace& h, std::vector<std::vector<Polygon>*> sets) {
    stage_ = h;
    crossings_.clear();
    sign_.resize(vertices_.size());
    for (uint32_t v = 0; v < vertices_.size(); ++v) {
      const double d = side(v);
      sign_[v] = d > 0 ? 1 : d < 0 ? -1 : 0;
    }
    if (grain_ == 0) return;
    for (bool changed = true; changed;) {
      changed = false;
      for (const std::vector<Polygon>* set : sets) {
        for (const Polygon& p : *set) {
          for (std::size_t i = 0; i < p.size(); ++i) {
            const uint32_t a = p[i], b = p[(i + 1) % p.size()];
            if (sign_[a] * sign_[b] >= 0) continue;
            const uint32_t lo = std::min(a, b), hi = std::max(a, b);
            const double t = crossingParameter(lo, hi);
            const double length =
                std::hypot(vertices_[hi].x - vertices_[lo].x, vertices_[hi].y - vertices_[lo].y);
            if (t * length < grain_) sign_[lo] = 0, changed = true;
            if ((1.0 - t) * length < grain_) sign_[hi] = 0, changed = true;
          }
        }
      }
    }
    // Such an end stands in for the crossing, a grain or less away. One on the
    // far side moves onto the plane: its height may lie far below the sea, and
    // a corner outside the square stays out of it. One on the kept side stays.
    for (uint32_t v = 0; v < sign_.size(); ++v) {
      if (sign_[v] == 0 && side(v) < 0) {
        (stage_.axis == 0   ? vertices_[v].x
         : stage_.axis == 1 ? vertices_[v].y
                            : vertices_[v].z) = stage_.at;
      }
    }
  }

  double crossingParameter(uint32_t lo, uint32_t hi) const {
    const double dlo = side(lo), dhi = side(hi);
    return dlo / (dlo - dhi);
  }

  // The point where edge (a, b) crosses the half-space's plane, made once per edge.
  uint32_t crossing(uint32_t a, uint32_t b) {
    const uint32_t lo = std::min(a, b), hi = std::max(a, b);
    const auto [it, added] = crossings_.try_emplace(edgeKey(lo, hi), 0u);
    if (!added) return it->second;
    const Point& p = vertices_[lo];
    const Point& q = vertices_[hi];
    const double t = crossingParameter(lo, hi);
    Point c{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)};
    (stage_.axis == 0 ? c.x : stage_.axis == 1 ? c.y : c.z) = stage_.at;  // on the plane exactly
    it->second = static_cast<uint32_t>(vertices_.size());
    vertices_.push_back(c);
    return it->second;
  }

  // The part of convex polygon `p` on the side `keep` (1 or -1) of the plane.
  // A polygon that lies in the plane belongs to the side -1 only: land is what
  // stands above the plane, and with a plate the sea fills the rest.
  Polygon clipped(const Polygon& p, int keep) {
    Polygon out;
    bool inside = false, outside = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const uint32_t a = p[i], b = p[(i + 1) % p.size()];
      const int sa = keep * sign_[a], sb = keep * sign_[b];
      if (sa >= 0) out.push_back(a);
      if (sa > 0) inside = true;
      if (sa < 0) outside = true;
      if (sa * sb < 0) out.push_back(crossing(a, b));
    }
    const bool inPlane = !inside && !outside;
    if (out.size() < 3 || (!inside && (keep == 1 || !inPlane))) out.clear();
    return out;
  }

  // A land polygon with its corner at each pinch vertex cut off: the corner is
  // replaced by the points 64 grains from it (at most a third of the way)
  // along its two sides. A side on a fan edge is shared with the polygon across
  // it, which makes the same point.
  Polygon cutShort(const Polygon& p) {
    Polygon out;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const uint32_t v = p[i];
      if (v >= cut_.size() || !cut_[v]) {
        out.push_back(v);
        continue;
      }
      out.push_back(cutPoint(v, p[(i + p.size() - 1) % p.size()]));
      out.push_back(cutPoint(v, p[(i + 1) % p.size()]));
    }
    return out;
  }

  uint32_t cutPoint(uint32_t v, uint32_t towards) {
    const auto [it, added] = cutPoints_.try_emplace(directedKey(v, towards), 0u);
    if (!added) return it->second;
    const Point& p = vertices_[v];
    const Point& q = vertices_[towards];
    const double t = std::min(64 * grain_ / std::hypot(q.x - p.x, q.y - p.y), 1.0 / 3.0);
    it->second = static_cast<uint32_t>(vertices_.size());
    vertices_.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
    return it->second;
  }

  // -------------------------------------------------------------------------
  // Triangulation of the clipped polygons (convex, up to eight corners): the fan
  // from the corner whose smallest triangle is largest, on the corners as they
  // will be written, in floats.

  double area2(uint32_t a, uint32_t b, uint32_t c) const {
    const double ax = static_cast<float>(vertices_[a].x), ay = static_cast<float>(vertices_[a].y);
    const double bx = static_cast<float>(vertices_[b].x), by = static_cast<float>(vertices_[b].y);
    const double cx = static_cast<float>(vertices_[c].x), cy = static_cast<float>(vertices_[c].y);
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  }

  void triangulate() {
    top_.clear();
    for (const std::vector<Polygon>* set : {&land_, &sea_}) {
      for (const Polygon& p : *set) {
        const std::size_t n = p.size();
        std::size_t best = 0;
        double bestArea = -1.0;
        for (std::size_t k = 0; k < n; ++k) {
          double smallest = HUGE_VAL;
          for (std::size_t i = 1; i + 1 < n; ++i) {
            smallest = std::min(smallest, area2(p[k], p[(k + i) % n], p[(k + i + 1) % n]));
          }
          if (smallest > bestArea) bestArea = smallest, best = k;
        }
        for (std::size_t i = 1; i + 1 < n; ++i) {
          top_.push_back({p[best], p[(best + i) % n], p[(best + i + 1) % n]});
        }
      }
    }
  }

  // The triangulation as it will be written: vertices whose float positions
  // coincide become one (the facets between them, collapsed, go), and a facet
  // whose corners fall on one line in floats (a cap: one corner on the opposite
  // edge) is flipped with the facet across that edge, or dropped where there is
  // none (the boundary then runs along its two short edges).
  void settle() {
    Groups same(vertices_.size());
    std::unordered_map<uint64_t, uint32_t> first;  // float x and y -> the lowest vertex there
    for (uint32_t v = 0; v < vertices_.size(); ++v) {
      const float x = static_cast<float>(vertices_[v].x) + 0.0f;
      const float y = static_cast<float>(vertices_[v].y) + 0.0f;
      same.join(v, first.try_emplace(directedKey(bitsOf(x), bitsOf(y)), v).first->second);
    }
    // A coast edge shorter than four grains becomes one point, its higher
    // numbered end moving onto the other, unless that would turn a facet
    // around: its wall would be a sliver whose plane the float corners hardly
    // fix, which mesh checkers take for touching the facets near it. Both ends
    // lie on the plane, so no height changes.
    std::unordered_map<uint32_t, std::vector<uint32_t>> around;  // vertex -> its facets
    for (uint32_t t = 0; t < top_.size(); ++t) {
      for (uint32_t v : top_[t]) around[same.find(v)].push_back(t);
    }
    for (uint32_t t = 0; t < top_.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = same.find(top_[t][k]), b = same.find(top_[t][(k + 1) % 3]);
        const Point& p = vertices_[a];
        const Point& q = vertices_[b];
        if (a == b || p.z != seaLevel_ || q.z != seaLevel_ ||
            !(std::hypot(q.x - p.x, q.y - p.y) < 4 * grain_)) {
          continue;
        }
        const uint32_t keep = std::min(a, b), moved = std::max(a, b);
        bool turns = false;
        for (uint32_t u : around[moved]) {
          Facet c = top_[u];
          for (uint32_t& v : c) v = same.find(v) == moved ? keep : same.find(v);
          const bool collapsed = c[0] == c[1] || c[1] == c[2] || c[0] == c[2];
          if (!collapsed && !(area2(c[0], c[1], c[2]) > 0)) turns = true;
        }
        if (turns) continue;
        same.parent[moved] = keep;
        std::vector<uint32_t>& kept = around[keep];
        kept.insert(kept.end(), around[moved].begin(), around[moved].end());
      }
    }
    std::vector<Facet> kept;
    for (Facet t : top_) {
      for (uint32_t& v : t) v = same.find(v);
      if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) kept.push_back(t);
    }
    top_ = std::move(kept);

    for (bool changed = true; changed;) {
      changed = false;
      std::unordered_map<uint64_t, uint32_t> owner;  // directed edge -> triangle
      for (uint32_t t = 0; t < top_.size(); ++t) {
        for (int k = 0; k < 3; ++k) owner[directedKey(top_[t][k], top_[t][(k + 1) % 3])] = t;
      }
      for (uint32_t t = 0; t < top_.size() && !changed; ++t) {
        const Facet cap = top_[t];
        if (area2(cap[0], cap[1], cap[2]) > 0) continue;
        // m is the corner opposite the longest edge p -> q.
        int k = 0;
        double longest = -1;
        for (int i = 0; i < 3; ++i) {
          const Point& a = vertices_[cap[(i + 1) % 3]];
          const Point& b = vertices_[cap[(i + 2) % 3]];
          const double length = std::hypot(b.x - a.x, b.y - a.y);
          if (length > longest) longest = length, k = i;
        }
        const uint32_t m = cap[k], p = cap[(k + 1) % 3], q = cap[(k + 2) % 3];
        const auto across = owner.find(directedKey(q, p));
        if (across == owner.end()) {
          top_.erase(top_.begin() + t);
        } else {
          const Facet& u = top_[across->second];
          const uint32_t r = u[0] != q && u[0] != p ? u[0] : u[1] != q && u[1] != p ? u[1] : u[2];
          top_[t] = {r, q, m};
          top_[across->second] = {r, m, p};
        }
        changed = true;
      }
    }
  }

  // Removes the land regions (triangles joined by edges) whose bounding box is
  // less than 1/3000 of the whole land's on both axes, 0.05 mm at 150 mm: crumbs
  // that no printer makes, such as a town a metre above the sea among sunk cells.
  void dropCrumbs() {
    std::unordered_map<uint64_t, uint32_t> owner;  // directed edge -> triangle
    Groups regions(top_.size());
    for (uint32_t t = 0; t < top_.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t a = top_[t][k], b = top_[t][(k + 1) % 3];
        const auto twin = owner.find(directedKey(b, a));
        if (twin != owner.end()) regions.join(t, twin->second);
        owner[directedKey(a, b)] = t;
      }
    }
    struct Box {
      double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
      void widen(const Point& p) {
        xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
      }
      double extent() const { return std::max(xMax - xMin, yMax - yMin); }
    };
    std::unordered_map<uint32_t, Box> boxes;
    Box all;
    for (uint32_t t = 0; t < top_.size(); ++t) {
      Box& box = boxes[regions.find(t)];
      for (uint32_t v : top_[t]) box.widen(vertices_[v]), all.widen(vertices_[v]);
    }
    const double smallest = all.extent() / 3000.0;
    std::vector<Facet> kept;
    for (uint32_t t = 0; t < top_.size(); ++t) {
      if (boxes[regions.find(t)].extent() >= smallest) kept.push_back(top_[t]);
    }
    top_ = std::move(kept);
  }

  // Marks every fan point where separate fans of land triangles meet (they can
  // only meet at a point on the sea plane) to be cut off; returns whether there
  // was a new one.
  bool cutPinches() {
    std::unordered_map<uint64_t, uint32_t> owner;  // directed edge -> triangle
    for (uint32_t t = 0; t < top_.size(); ++t) {
      for (int k = 0; k < 3; ++k) owner[directedKey(top_[t][k], top_[t][(k + 1) % 3])] = t;
    }
    Groups corners(3 * top_.size());  // corner k of triangle t is 3t + k
    for (uint32_t t = 0; t < top_.size(); ++t) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t v = top_[t][k], next = top_[t][(k + 1) % 3];
        const auto twin = owner.find(directedKey(next, v));
        if (twin == owner.end()) continue;
        const Facet& u = top_[twin->second];
        const int kv = u[0] == v ? 0 : u[1] == v ? 1 : 2;
        corners.join(3 * t + k, 3 * twin->second + kv);
      }
    }
    std::unordered_map<uint32_t, uint32_t> fanOf;  // vertex -> the root of its first fan
    bool marked = false;
    for (uint32_t c = 0; c < 3 * top_.size(); ++c) {
      const uint32_t v = top_[c / 3][c % 3];
      const uint32_t root = corners.find(c);
      const auto [it, added] = fanOf.try_emplace(v, root);
      if (!added && it->second != root && v < cut_.size() && !cut_[v]) {
        cut_[v] = 1;
        marked = true;
      }
    }
    return marked;
  }

  std::vector<Point> points_;  // the fans' points, in millimetres
  std::vector<Facet> fans_;    // the fans' triangles on them
  float seaLevel_;
  bool plate_;
  double grain_;
  std::array<HalfSpace, 4> sides_;  // the square, or the plate
  std::vector<char> cut_;           // per fan point: land is cut off short of it

  std::vector<Point> vertices_;  // the fans' points, then the crossings
  std::vector<Polygon> land_, sea_;
  HalfSpace stage_{2, 0.0, 1.0};
  std::vector<signed char> sign_;                     // per vertex, for the current half-space
  std::unordered_map<uint64_t, uint32_t> crossings_;  // edge -> vertex, for the current one
  std::unordered_map<uint64_t, uint32_t> cutPoints_;  // (pinch vertex, towards) -> vertex
  std::vector<Facet> top_;                            // land triangles first, then the sea's
};

std::array<HalfSpace, 4> box(double xMin, double xMax, double yMin, double yMax) {
  return {HalfSpace{0, xMin, 1.0}, HalfSpace{0, xMax, -1.0}, HalfSpace{1, yMin, 1.0},
          HalfSpace{1, yMax, -1.0}};
}

// A coordinate as written: rounded to float, and 0 never as -0, which has
// other bits and would make a second vertex for readers that compare bits.
float millimetres(double v) { return static_cast<float>(v) + 0.0f; }

// The facet rotated to start at its widest corner, so that the cross product
// of the two edges from that corner, in floats as a mesh checker takes it, is
// well conditioned even for a sliver.
std::array<uint32_t, 3> widestFirst(const std::array<uint32_t, 3>& t,
                                    const std::vector<std::array<float, 3>>& at) {
  double longest = -1.0;
  int opposite = 0;
  for (int k = 0; k < 3; ++k) {
    const auto& a = at[t[(k + 1) % 3]];
    const auto& b = at[t[(k + 2) % 3]];
    double squared = 0;
    for (int i = 0; i < 3; ++i) squared += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    if (squared > longest) longest = squared, opposite = k;
  }
  return {t[opposite], t[(opposite + 1) % 3], t[(opposite + 2) % 3]};
}

}  // namespace

LandSolid buildLandSolid(const CellMesh& mesh, float heightScale, const LandSolidOptions& options) {
  const Fans fans = readFans(mesh, heightScale);

  // First pass, in the map's units: the land's bounding box gives the scale.
  const Top measured =
      Clipper(fans.points, fans.triangles, options.seaLevel, false, 0.0, box(0, 1, 0, 1)).run();
  if (measured.triangles.empty()) {
    std::ostringstream message;
    message << "no land above the sea plane at height " << options.seaLevel
            << ": every town is at or below it";
    throw std::runtime_error(message.str());
  }
  double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
  for (const Facet& t : measured.triangles) {
    for (uint32_t v : t) {
      xMin = std::min(xMin, measured.vertices[v].x), xMax = std::max(xMax, measured.vertices[v].x);
      yMin = std::min(yMin, measured.vertices[v].y), yMax = std::max(yMax, measured.vertices[v].y);
    }
  }
  LandSolid solid;
  solid.scale = options.widthMm / std::max(xMax - xMin, yMax - yMin);
  solid.originX = xMin;
  solid.originY = yMin;
  const double s = solid.scale;

  // Second pass, in millimetres, within the square or on the plate.
  std::vector<Point> points = fans.points;
  for (Point& p : points) p = {(p.x - xMin) * s, (p.y - yMin) * s, p.z};
  const std::array<HalfSpace, 4> sides =
      options.plate ? box(0, (xMax - xMin) * s, 0, (yMax - yMin) * s)
                    : box(-xMin * s, (1 - xMin) * s, -yMin * s, (1 - yMin) * s);
  const Top top = Clipper(std::move(points), fans.triangles, options.seaLevel, options.plate,
                          options.widthMm * 0x1p-22, sides)
                      .run();

  // The vertex table: each top vertex, then its copy on the bottom.
  std::vector<uint32_t> index(top.vertices.size(), UINT32_MAX);
  std::vector<uint32_t> used;
  for (const Facet& t : top.triangles) {
    for (uint32_t v : t) {
      if (index[v] == UINT32_MAX) index[v] = static_cast<uint32_t>(used.size()), used.push_back(v);
    }
  }
  const uint32_t n = static_cast<uint32_t>(used.size());
  const double sea = options.seaLevel;
  for (uint32_t v : used) {
    const Point& p = top.vertices[v];
    const double z = options.plate ? std::max(p.z, sea) : p.z;  // the sea lies flat on the plate
    solid.vertices.push_back(
        {millimetres(p.x), millimetres(p.y), millimetres((z - sea) * s + options.baseMm)});
  }
  for (uint32_t v : used) {
    const Point& p = top.vertices[v];
    solid.vertices.push_back({millimetres(p.x), millimetres(p.y), 0.0f});
  }

  // Top, bottom, and walls on the boundary edges (the land is on their left).
  std::unordered_set<uint64_t> edges;
  for (const Facet& t : top.triangles) {
    for (int k = 0; k < 3; ++k) edges.insert(directedKey(t[k], t[(k + 1) % 3]));
  }
  Groups regions(top.triangles.size());
  std::unordered_map<uint64_t, uint32_t> owner;
  for (uint32_t i = 0; i < top.triangles.size(); ++i) {
    const Facet& t = top.triangles[i];
    solid.triangles.push_back({index[t[0]], index[t[1]], index[t[2]]});
    solid.triangles.push_back({index[t[0]] + n, index[t[2]] + n, index[t[1]] + n});
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = t[k], b = t[(k + 1) % 3];
      const auto twin = owner.find(directedKey(b, a));
      if (twin != owner.end()) regions.join(i, twin->second);
      owner[directedKey(a, b)] = i;
      if (edges.count(directedKey(b, a)) != 0) continue;
      const uint32_t ta = index[a], tb = index[b];
      solid.triangles.push_back({ta + n, tb + n, tb});
      solid.triangles.push_back({ta + n, tb, ta});
    }
  }
  for (uint32_t i = 0; i < top.triangles.size(); ++i) {
    if (regions.find(i) == i) ++solid.parts;
  }
  for (auto& t : solid.triangles) t = widestFirst(t, solid.vertices);
  return solid;
}
