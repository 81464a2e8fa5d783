#include "mesh/land_solid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "mesh/polygon_clip.h"
#include "mesh/top_surface.h"

// ---------------------------------------------------------------------------
// The solid is watertight by construction: the top is one triangulation, the
// bottom its copy at z = 0 turned over, and a wall stands on each of its
// boundary edges, from the edge's top vertices down to their bottom copies.
//
// 1. The fan triangles are cut by the sea plane and the square (PolygonClipper:
//    a crossing once per edge); the land's bounding box gives the scale. With a
//    plate the sea below the plane, cut to that box, is kept too, flat on it.
// 2. Every vertex is put on a grid of a power of two millimetres, 2^-22 of a
//    power of two at least the width, which single precision holds exactly:
//    the file's corners are the grid's points, and every decision on them is an
//    exact integer orientation.
// 3. The triangulation is mended there (TopSurface): edges shorter than what
//    a slicer keeps apart are collapsed, triangles that rounding turned flat
//    or over are flipped or collapsed, parts thinner than the minimum feature
//    dropped, pinches split and crowded vertices moved apart.

namespace {

// No two vertices of the top closer than this: a slicer melds vertices within
// about 0.03 mm of each other into one, which tears its mesh where an edge or
// a sliver is shorter. Edges shorter are collapsed, crowded vertices moved
// apart; rounding to the grid moves a vertex by less than a step, far less
// than the margin to the shortest edge a solid has.
constexpr double apartMm = 0.05;
// Where moving them apart left two closer than what a slicer melds, the
// least triangle at them goes.
constexpr double meldMm = 0.03;

struct Fans {
  std::vector<ClipPoint> points;  // map units
  std::vector<Facet> triangles;   // counter-clockwise seen from above
};

// The surface of the cell fans: one point per site and per distinct corner of
// the cell mesh, at the heights of the viewer's arrays, x and y times the map
// unit's lengths east-west and north-south; one triangle per fan triangle
// (site, corner j, corner j - 1), a triangle with a repeated corner left out.
Fans readFans(const CellMesh& mesh, float heightScale, double eastWest, double northSouth) {
  Fans fans;
  fans.points.reserve(mesh.corners().size() + mesh.cells().size());
  for (const MeshCorner& c : mesh.corners()) {
    fans.points.push_back({c.x * eastWest, c.y * northSouth, cornerHeight(heightScale, c.sum)});
  }
  const uint32_t* corners = mesh.cellCorners().data();
  for (const MeshCell& cell : mesh.cells()) {
    const uint32_t site = static_cast<uint32_t>(fans.points.size());
    fans.points.push_back({cell.x * eastWest, cell.y * northSouth, heightScale * cell.height});
    const uint32_t n = cell.cornerCount;
    // A cell of fewer than three distinct corners covers nothing: its fan
    // triangles would lie on each other, turned both ways.
    std::vector<uint32_t> distinct(corners, corners + n);
    std::sort(distinct.begin(), distinct.end());
    const bool covers = std::unique(distinct.begin(), distinct.end()) - distinct.begin() >= 3;
    for (uint32_t j = 0; j < n && covers; ++j) {
      const uint32_t u = corners[j], v = corners[j == 0 ? n - 1 : j - 1];
      // The viewer's (site, corner j, corner j - 1) runs clockwise seen from above.
      if (u != v) fans.triangles.push_back({site, v, u});
    }
    corners += n;
  }
  return fans;
}

struct Box {
  double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
  void widen(const ClipPoint& p) {
    xMin = std::min(xMin, p.x), xMax = std::max(xMax, p.x);
    yMin = std::min(yMin, p.y), yMax = std::max(yMax, p.y);
  }
};

std::runtime_error noLand(const LandSolidOptions& options, const char* why) {
  std::ostringstream message;
  message << "no land above the sea plane at height " << options.seaLevel << why
          << (options.plate ? "; try --up to raise the land"
                            : "; try --plate, or --up to raise the land");
  return std::runtime_error(message.str());
}

// A coordinate as written: rounded to float, and 0 never as -0.
float millimetres(double v) { return static_cast<float>(v) + 0.0f; }

// The facet rotated to start at its widest corner, so that the cross product
// of the two edges from that corner, in floats as a mesh checker takes it, is
// well conditioned.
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

// Steps 2 and 3 at scale s, the map position (originX, originY) at 0 mm:
// the pieces' vertices on the grid, their heights above the bottom, and the
// triangulation mended there.
std::unique_ptr<TopSurface> mendedTop(const std::vector<ClipPoint>& points,
                                      const std::vector<ClipPolygon>& land, double originX,
                                      double originY, double s, const LandSolidOptions& options) {
  const double sea = options.seaLevel;
  const double step = std::ldexp(1.0, std::ilogb(options.widthMm) + 1 - 22);
  std::vector<uint32_t> index(points.size(), UINT32_MAX);
  std::vector<GridPoint> at;
  std::vector<double> height;
  std::vector<Facet> triangles;
  auto area2 = [&](uint32_t a, uint32_t b, uint32_t c) {  // on the grid, as written
    const GridPoint &p = at[index[a]], &q = at[index[b]], &r = at[index[c]];
    return static_cast<double>((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
  };
  for (const ClipPolygon& p : land) {
    for (uint32_t i = 0; i < p.size; ++i) {
      const uint32_t v = p.corner[i];
      if (index[v] != UINT32_MAX) continue;
      index[v] = static_cast<uint32_t>(at.size());
      const ClipPoint& c = points[v];
      at.push_back(
          {std::llround((c.x - originX) * s / step), std::llround((c.y - originY) * s / step)});
      const double z = (std::max(c.z, sea) - sea) * s + options.baseMm;
      if (!std::isfinite(static_cast<float>(z))) {
        std::ostringstream message;
        message << "the heights above the sea plane at " << options.seaLevel
                << " overflow single precision at " << options.widthMm
                << " mm wide; try --down to lower them";
        throw std::runtime_error(message.str());
      }
      height.push_back(z);
    }
    const std::size_t first = triangles.size();
    triangulatePolygon(p, area2, triangles);
    for (std::size_t t = first; t < triangles.size(); ++t) {
      for (uint32_t& v : triangles[t]) v = index[v];
    }
  }

  auto top =
      std::make_unique<TopSurface>(std::move(at), std::move(height), std::move(triangles), step);
  top->mend(apartMm);
  top->dropThinParts(options.minFeatureMm);
  // Twice: a corner that the first pass went by before a move or a join
  // brought another near it is crowded in the second. Then, as long as a
  // pass cut a fan away or left a fault whose triangles are cut away, again:
  // each further pass follows a cut, so there are fewer than triangles.
  for (int pass = 0, cut = 1; pass < 2 || cut; ++pass) {
    cut = top->moveCrowdedApart(apartMm, shortestEdgeMm);
    if (pass > 0 && !cut) cut = top->cutFaults(shortestEdgeMm, meldMm);
  }
  if (top->empty()) {
    std::ostringstream why;
    why << " thicker than " << options.minFeatureMm << " mm at " << options.widthMm << " mm wide";
    throw noLand(options, why.str().c_str());
  }
  return top;
}

}  // namespace

LandSolid buildLandSolid(const CellMesh& mesh, float heightScale, const LandSolidOptions& options) {
  Fans fans = readFans(mesh, heightScale, options.eastWest, options.northSouth);
  const double sea = options.seaLevel;

  // 1. Land above the sea plane within the square (as stretched); with a plate
  // the sea too.
  std::vector<ClipPlane> planes = {{2, sea, 1.0}};
  for (const ClipPlane& side : boxSides(0, options.eastWest, 0, options.northSouth)) {
    planes.push_back(side);
  }
  PolygonClipper clipper(std::move(fans.points), planes);
  std::vector<ClipPolygon> land, water;
  Box box;
  for (const Facet& t : fans.triangles) {
    ClipPolygon piece, above, below;
    piece.size = 3;
    std::copy(t.begin(), t.end(), piece.corner.begin());
    clipper.cut(piece, 0, above, below);
    if (options.plate && below.size >= 3) water.push_back(below);
    for (std::size_t k = 1; k <= 4 && above.size >= 3; ++k) {
      ClipPolygon outside;
      clipper.cut(ClipPolygon(above), k, above, outside);
    }
    if (above.size < 3) continue;
    land.push_back(above);
    for (uint32_t i = 0; i < above.size; ++i) box.widen(clipper.points()[above.corner[i]]);
  }
  if (land.empty()) throw noLand(options, ": every town is at or below it");
  if (options.plate) {
    std::vector<ClipPolygon> kept;
    for (const ClipPlane& side : boxSides(box.xMin, box.xMax, box.yMin, box.yMax)) {
      const std::size_t k = clipper.addPlane(side);
      kept.clear();
      for (const ClipPolygon& p : water) {
        ClipPolygon inside, outside;
        clipper.cut(p, k, inside, outside);
        if (inside.size >= 3) kept.push_back(inside);
      }
      water.swap(kept);
    }
    land.insert(land.end(), water.begin(), water.end());
  }

  // 2. and 3., at the scale that makes the parts kept as long as asked, to
  // 0.1 mm: the first run's scale comes from all the land, and where thin
  // parts left out narrow it, a second and a third run (at most) scale up to
  // what is kept, with only the pieces that reach into it.
  double s = options.widthMm / std::max(box.xMax - box.xMin, box.yMax - box.yMin);
  double originX = box.xMin, originY = box.yMin;
  std::vector<ClipPolygon> pieces = land;
  std::unique_ptr<TopSurface> top;
  for (int run = 0; run < 3; ++run) {
    top = mendedTop(clipper.points(), pieces, originX, originY, s, options);
    double xMin = HUGE_VAL, xMax = -HUGE_VAL, yMin = HUGE_VAL, yMax = -HUGE_VAL;
    for (const Facet& t : top->triangles()) {
      for (uint32_t v : t) {
        xMin = std::min(xMin, top->x(v)), xMax = std::max(xMax, top->x(v));
        yMin = std::min(yMin, top->y(v)), yMax = std::max(yMax, top->y(v));
      }
    }
    // Mending moves a coast vertex by less than the margin: a run again for
    // less would only undo that, at the cost of the whole mending.
    const double extent = std::max(xMax - xMin, yMax - yMin);
    const double margin = 0.1;  // mm
    if (extent >= options.widthMm - margin || run == 2) break;
    const Box kept{originX + (xMin - margin) / s, originX + (xMax + margin) / s,
                   originY + (yMin - margin) / s, originY + (yMax + margin) / s};
    std::vector<ClipPolygon> within;
    for (const ClipPolygon& p : pieces) {
      bool reaches = false;
      for (uint32_t k = 0; k < p.size; ++k) {
        const ClipPoint& c = clipper.points()[p.corner[k]];
        reaches = reaches ||
                  (c.x >= kept.xMin && c.x <= kept.xMax && c.y >= kept.yMin && c.y <= kept.yMax);
      }
      if (reaches) within.push_back(p);
    }
    pieces.swap(within);
    originX += xMin / s;
    originY += yMin / s;
    s *= options.widthMm / extent;
  }
  LandSolid solid;
  solid.scale = s;
  solid.originX = originX / options.eastWest;
  solid.originY = originY / options.northSouth;

  // The vertex table: each top vertex used, then its copy on the bottom.
  const std::vector<Facet> kept = top->triangles();
  std::vector<uint32_t> used(top->vertexCount(), UINT32_MAX);
  std::vector<uint32_t> order;
  for (const Facet& t : kept) {
    for (uint32_t v : t) {
      if (used[v] == UINT32_MAX) used[v] = static_cast<uint32_t>(order.size()), order.push_back(v);
    }
  }
  const uint32_t n = static_cast<uint32_t>(order.size());
  for (uint32_t v : order) {
    solid.vertices.push_back(
        {millimetres(top->x(v)), millimetres(top->y(v)), millimetres(top->height(v))});
  }
  for (uint32_t v : order) {
    solid.vertices.push_back({millimetres(top->x(v)), millimetres(top->y(v)), 0.0f});
  }

  // Top, bottom, and walls on the boundary edges (the land is on their left).
  for (const Facet& t : kept) {
    const uint32_t a = used[t[0]], b = used[t[1]], c = used[t[2]];
    solid.triangles.push_back({a, b, c});
    solid.triangles.push_back({a + n, c + n, b + n});
  }
  for (const auto& e : top->boundary()) {
    const uint32_t a = used[e[0]], b = used[e[1]];
    solid.triangles.push_back({a + n, b + n, b});
    solid.triangles.push_back({a + n, b, a});
  }
  solid.parts = top->parts();
  for (auto& t : solid.triangles) t = widestFirst(t, solid.vertices);
  return solid;
}
