#include "mesh/land_solid.h"

#include <algorithm>
#include <boost/geometry.hpp>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "mesh/land_footprint.h"
#include "mesh/land_top.h"
#include "mesh/polygon_clip.h"

// ---------------------------------------------------------------------------
// The solid is watertight by construction: the top and the bottom are
// triangulations bounded by the same edges, and a wall stands on each of
// them, from its top vertices down to their copies on the bottom.
//
// 1. The fan triangles are cut by the sea plane and the square (PolygonClipper);
//    the land's bounding box gives the scale. With a plate the sea below the
//    plane, cut to that box, is kept too, flat on it.
// 2. The footprint (land_footprint.h): the boundary of those pieces on a grid
//    of 1/16 mm, united and opened by half the smallest feature, as rings of
//    integers whose edges meet only at their ends. Where the opening takes land off at the extent,
//    a second run (rarely a third) scales up to the box of what is kept.
// 3. The top (land_top.h): a constrained Delaunay triangulation of the rings
//    and of the pieces' corners and edges inside them, each corner at its
//    height; the bottom: one of the rings alone.

namespace {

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
    for (uint32_t j = 0; j < n; ++j) {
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

std::runtime_error noLand(const LandSolidOptions& options, const std::string& why) {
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
Facet widestFirst(const Facet& t, const std::vector<std::array<float, 3>>& at) {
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

// The relief surface where the fan triangles that carry land are, found
// through a packed R-tree (Boost.Geometry) of the boxes of their fans (the
// triangles of one site, which come one after the other): a point's height
// is that of a triangle containing it, the sea plane's where none does.
class Relief {
 public:
  Relief(const std::vector<ClipPoint>& points, std::vector<Facet> triangles, double sea)
      : points_(points), triangles_(std::move(triangles)), sea_(sea) {
    std::vector<Entry> entries;
    for (uint32_t t = 0; t < triangles_.size(); ++t) {
      if (t == 0 || triangles_[t][0] != triangles_[t - 1][0]) {
        fans_.push_back(t);
        entries.push_back({Bounds(Point(HUGE_VAL, HUGE_VAL), Point(-HUGE_VAL, -HUGE_VAL)),
                           static_cast<uint32_t>(fans_.size() - 1)});
      }
      for (uint32_t v : triangles_[t]) {
        boost::geometry::expand(entries.back().first, Point(points_[v].x, points_[v].y));
      }
    }
    fans_.push_back(static_cast<uint32_t>(triangles_.size()));
    tree_ = Tree(entries.begin(), entries.end());
  }

  double at(double x, double y) const {
    for (auto it = tree_.qbegin(boost::geometry::index::intersects(Point(x, y)));
         it != tree_.qend(); ++it) {
      for (uint32_t t = fans_[it->second]; t < fans_[it->second + 1]; ++t) {
        const ClipPoint &a = points_[triangles_[t][0]], &b = points_[triangles_[t][1]],
                        &c = points_[triangles_[t][2]];
        // Barycentric coordinates; a hair outside an edge is on it.
        const double whole = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double u = ((b.x - x) * (c.y - y) - (b.y - y) * (c.x - x)) / whole;
        const double v = ((c.x - x) * (a.y - y) - (c.y - y) * (a.x - x)) / whole;
        const double w = 1.0 - u - v;
        const double hair = -1e-9;
        if (whole > 0 && u >= hair && v >= hair && w >= hair) {
          return std::max(sea_, u * a.z + v * b.z + w * c.z);
        }
      }
    }
    return sea_;
  }

 private:
  using Point = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
  using Bounds = boost::geometry::model::box<Point>;
  using Entry = std::pair<Bounds, uint32_t>;
  using Tree = boost::geometry::index::rtree<Entry, boost::geometry::index::quadratic<16>>;
  const std::vector<ClipPoint>& points_;
  std::vector<Facet> triangles_;
  std::vector<uint32_t> fans_;  // per fan its first triangle, then the end
  double sea_;
  Tree tree_;
};

}  // namespace

LandSolid buildLandSolid(const CellMesh& mesh, float heightScale, const LandSolidOptions& options) {
  Fans fans = readFans(mesh, heightScale, options.eastWest, options.northSouth);
  const double sea = options.seaLevel;

  // 1. Land above the sea plane within the square (as stretched); with a plate
  // the sea too. The fan triangles that carry land give the heights.
  std::vector<ClipPlane> planes = {{2, sea, 1.0}};
  for (const ClipPlane& side : boxSides(0, options.eastWest, 0, options.northSouth)) {
    planes.push_back(side);
  }
  PolygonClipper clipper(fans.points, planes);
  std::vector<ClipPolygon> land, water;
  std::vector<Facet> landTriangles;
  Box box;
  for (const Facet& t : fans.triangles) {
    ClipPolygon piece, above, below;
    piece.size = 3;
    std::copy(t.begin(), t.end(), piece.corner.begin());
    clipper.cut(piece, 0, above, below);
    if (options.plate && below.size >= 3) water.push_back(below);
    if (above.size >= 3) landTriangles.push_back(t);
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
  const std::vector<ClipPoint>& points = clipper.points();

  // 2. The footprint, its longest extent the asked width in whole grid steps.
  // Where the opening takes land off at the extent, the next run scales up to
  // the box of what it kept, and keeps to that box.
  const double steps = std::floor(options.widthMm / gridStepMm + 1e-9);
  PieceEdges edges = pieceEdges(land);
  const double longest = std::max(box.xMax - box.xMin, box.yMax - box.yMin);
  GridFrame frame{box.xMin, box.yMin, steps / longest};
  GridBox within{0, 0, std::llround((box.xMax - box.xMin) * frame.unitsPerMap),
                 std::llround((box.yMax - box.yMin) * frame.unitsPerMap)};
  const double opening = options.minFeatureMm / 2 / gridStepMm;
  Rings footprint;
  for (int run = 0;; ++run) {
    footprint = landFootprint(points, edges.loops, frame, within, opening);
    if (footprint.empty()) {
      std::ostringstream why;
      why << " thicker than " << options.minFeatureMm << " mm at " << options.widthMm << " mm wide";
      throw noLand(options, why.str());
    }
    const GridBox kept = boxOf(footprint);
    for (ClipperLib::Path& ring : footprint) {
      for (GridPoint& p : ring) p.X -= kept.xMin, p.Y -= kept.yMin;
    }
    frame.originX += static_cast<double>(kept.xMin) / frame.unitsPerMap;
    frame.originY += static_cast<double>(kept.yMin) / frame.unitsPerMap;
    const double wide = static_cast<double>(kept.xMax - kept.xMin);
    const double tall = static_cast<double>(kept.yMax - kept.yMin);
    const double extent = std::max(wide, tall);
    if (extent == steps || run == 2) break;
    frame.unitsPerMap *= steps / extent;
    within = {0, 0, std::llround(wide * steps / extent), std::llround(tall * steps / extent)};
  }
  const double s = frame.unitsPerMap * gridStepMm;  // millimetres per map unit

  // 3. The top: the pieces' corners at their heights above the bottom, the
  // vertices the rings make at the relief's there.
  auto height = [&](double z) {
    const double mm = (std::max(z, sea) - sea) * s + options.baseMm;
    if (!std::isfinite(static_cast<float>(mm))) {
      std::ostringstream message;
      message << "the heights above the sea plane at " << options.seaLevel
              << " overflow single precision at " << options.widthMm
              << " mm wide; try --down to lower them";
      throw std::runtime_error(message.str());
    }
    return mm;
  };
  std::vector<char> used(points.size(), 0);
  for (const auto& edge : edges.edges) used[edge[0]] = used[edge[1]] = 1;
  std::vector<TopPoint> corners(points.size());
  for (std::size_t v = 0; v < points.size(); ++v) {
    if (used[v]) corners[v] = {frame.round(points[v].x, points[v].y), height(points[v].z)};
  }
  const Relief relief(points, std::move(landTriangles), sea);
  // The flat top's ring: two steps wider than half the smallest feature, as
  // its corners on the grid may stand a step nearer and PrusaSlicer finds a
  // disc a step wider than the feature too narrow for its lines.
  const double flatRadius = options.minFeatureMm > 0 ? opening + 2 : 0.0;
  const LandTop top = triangulateLand(
      footprint, corners, edges.edges,
      [&](const GridPoint& at) {
        return height(relief.at(frame.originX + static_cast<double>(at.X) / frame.unitsPerMap,
                                frame.originY + static_cast<double>(at.Y) / frame.unitsPerMap));
      },
      flatRadius);

  LandSolid solid;
  solid.scale = s;
  solid.originX = frame.originX / options.eastWest;
  solid.originY = frame.originY / options.northSouth;

  // The vertex table: the top's vertices, then a copy of each coast vertex on
  // the bottom.
  for (std::size_t v = 0; v < top.at.size(); ++v) {
    solid.vertices.push_back({millimetres(static_cast<double>(top.at[v].X) * gridStepMm),
                              millimetres(static_cast<double>(top.at[v].Y) * gridStepMm),
                              millimetres(top.height[v])});
  }
  std::vector<uint32_t> below(top.at.size(), UINT32_MAX);
  for (const auto& edge : top.coast) {
    const uint32_t v = edge[0];
    below[v] = static_cast<uint32_t>(solid.vertices.size());
    solid.vertices.push_back({solid.vertices[v][0], solid.vertices[v][1], 0.0f});
  }

  // Top, bottom turned over, and walls on the coast (the land on their left).
  solid.triangles = top.top;
  for (const Facet& t : top.bottom)
    solid.triangles.push_back({below[t[0]], below[t[2]], below[t[1]]});
  for (const auto& e : top.coast) {
    const uint32_t a = e[0], b = e[1];
    solid.triangles.push_back({below[a], below[b], b});
    solid.triangles.push_back({below[a], b, a});
  }
  solid.parts = top.parts;
  for (auto& t : solid.triangles) t = widestFirst(t, solid.vertices);
  return solid;
}
