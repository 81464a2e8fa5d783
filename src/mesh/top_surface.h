// The top of the land solid as a triangulation on an integer grid, with one
// twin array: mended by edge collapses and flips decided on exact integer
// orientations until every triangle turns counter-clockwise, no land lies on
// land and every edge is long enough to print, then its thin parts dropped
// and its pinches split.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct GridPoint {
  int64_t x, y;  // in grid steps; |x|, |y| < 2^23, so orientations fit in 64 bits
};

using Facet = std::array<uint32_t, 3>;

class TopSurface {
 public:
  // Triangles counter-clockwise on `at`; a vertex is a position, so vertices at one grid point
  // become one (the lowest numbered) and the triangles between them go. `step` is the grid's
  // step in millimetres.
  TopSurface(std::vector<GridPoint> at, std::vector<double> height, std::vector<Facet> triangles,
             double step);

  // Collapses the edges shorter than `shortest` and the triangles that do not turn
  // counter-clockwise, or flips them away; cuts away the smaller of two
  // triangles that rounding laid on each other.
  void mend(double shortest);
  // Drops the parts (triangles joined across edges) thinner than `thinnest`: twice their area
  // over their perimeter, the width of a long strip, half the diameter of a disc.
  void dropThinParts(double thinnest);
  // Moves the vertices that stand within `apart` of another away from it: the
  // copies of a pinch (where parts touch at a point, each part has a vertex of
  // its own there), which at least part by `shortest`, and vertices across a
  // sliver or a narrow gap. Where one can neither move nor join a neighbour,
  // the smaller fan of the two is cut away, which may leave a pinch for
  // another pass: returns whether it cut one.
  bool moveCrowdedApart(double apart, double shortest);
  // Cuts away the triangles at the faults left after moving crowded vertices
  // apart, one at each: a triangle that does not turn counter-clockwise, an
  // edge shorter than `shortest`, coasts that meet, land on land, a vertex
  // with two fans, two vertices closer than `meld`. Returns whether it cut any.
  bool cutFaults(double shortest, double meld);

  // Millimetres, in mm: position and height of vertex v.
  double x(uint32_t v) const { return static_cast<double>(at_[v].x) * step_; }
  double y(uint32_t v) const { return static_cast<double>(at_[v].y) * step_; }
  double height(uint32_t v) const { return height_[v]; }
  std::size_t vertexCount() const { return at_.size(); }

  // The triangles kept, and per triangle and side whether it is on the boundary.
  std::vector<Facet> triangles() const;
  // The boundary edges of the triangles kept, each from its triangle's side (land on the left).
  std::vector<std::array<uint32_t, 2>> boundary() const;
  // The number of parts of the triangles kept.
  std::size_t parts() const;
  bool empty() const;

 private:
  uint32_t origin(uint32_t h) const { return tri_[h / 3][h % 3]; }
  uint32_t dest(uint32_t h) const { return tri_[h / 3][(h % 3 + 1) % 3]; }
  static uint32_t next(uint32_t h) { return 3 * (h / 3) + (h % 3 + 1) % 3; }
  static uint32_t prev(uint32_t h) { return 3 * (h / 3) + (h % 3 + 2) % 3; }
  int64_t orient(uint32_t t) const;
  int64_t squaredLength(uint32_t h) const;

  void buildTwins();
  void splitAtVertices();
  void link(uint32_t a, uint32_t b);
  template <typename Entries>
  bool pairFlat(const Entries& entries, std::size_t i, std::size_t j);
  bool fan(uint32_t h, std::vector<uint32_t>& out) const;
  void neighbours(const std::vector<uint32_t>& fan, bool open, std::vector<uint32_t>& out) const;
  bool collapse(uint32_t h, bool moveBoundary, bool midway, std::vector<uint32_t>& touched);
  bool peel(uint32_t h, std::vector<uint32_t>& touched);
  void takeAway(const std::vector<uint32_t>& group, std::vector<uint32_t>& touched);
  std::vector<std::pair<uint32_t, uint32_t>> cornersInside() const;
  std::vector<uint32_t> faults(bool finished, double shortest = 0, double meld = 0) const;
  uint32_t lesser(uint32_t t, uint32_t u) const;
  bool cutAll(const std::vector<uint32_t>& bad);
  void cutOverlaps();
  bool dropFlatGroup(uint32_t t, std::vector<uint32_t>& touched);
  bool removeVertex(uint32_t h, std::vector<uint32_t>& touched);
  bool unpillow(uint32_t t, std::vector<uint32_t>& touched);
  void separateFans(uint32_t h, uint32_t h2);
  void zip(uint32_t h);

  void setCorner(uint32_t h, uint32_t v);
  void setTwin(uint32_t h, uint32_t to);
  void kill(uint32_t t);
  void moveVertex(uint32_t v, const GridPoint& to);
  void setPlace(uint32_t v, uint32_t first);
  uint32_t copyVertex(uint32_t v);
  void rollBack();
  void indexBoundary(uint32_t t);
  template <typename Visit>
  void forCells(const GridPoint& p, const GridPoint& q, Visit&& visit) const;
  uint32_t crossing(uint32_t h) const;
  bool wraps(uint32_t h, std::vector<uint32_t>& around) const;
  bool keepIfClear(std::vector<uint32_t>& touched, std::size_t from);
  bool longerFlipped(uint32_t h) const;
  bool collapseEither(uint32_t h, std::vector<uint32_t>& touched);
  bool flip(uint32_t h, std::vector<uint32_t>& touched);
  std::vector<uint32_t> partOf() const;

  std::vector<GridPoint> at_;
  std::vector<double> height_;
  std::vector<uint32_t>
      place_;  // per vertex: its place, the same for the copies of a pinch; the first vertex
               // there, or a number from newPlace_ once it moved away
  uint32_t newPlace_ = 0x80000000u;  // the next place number, above every vertex's
  std::vector<Facet> tri_;
  std::vector<uint32_t> twin_;  // per half-edge 3t + k, from corner k to k + 1: the opposite one
  std::vector<char> alive_;     // per triangle
  double step_;
  struct Undo {
    enum Kind : uint8_t { corner, twin, alive, place, shared, added } kind;
    uint32_t index;
    int64_t a, b;
  };
  std::vector<uint32_t> blockers_;  // half-edges out of a moving vertex whose triangle would turn
  std::vector<Undo> journal_;       // the changes of the step being taken, to take it back
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;  // boundary half-edges per cell
  // A cell's side in grid steps: 2^-10 of the grid, which spans the width in 2^22 steps.
  static constexpr double cellSteps_ = 0x1p12;
  std::vector<uint32_t> tangles_;  // triangles of an edge of three or more, or two the same way
  std::array<std::vector<uint32_t>, 6> collapseLists_;
  std::vector<uint32_t> fanScratch_;  // room for a fan, kept between steps
};
