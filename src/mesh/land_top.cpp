#include "mesh/land_top.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "mesh/polygon_clip.h"

namespace {

// Exact predicates on the grid's integers, which doubles hold exactly; the
// triangulation makes no point of its own, so no construction is needed.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
constexpr uint32_t none = UINT32_MAX;

struct VertexInfo {
  uint32_t point = none;  // the given point at this vertex, if any
  uint32_t index = none;  // its number in the LandTop, once a land face uses it
  double height = NAN;    // millimetres above the bottom, once asked for
};
struct FaceInfo {
  uint8_t ring = 0;     // bit i: edge i lies on a ring of the footprint
  bool marked = false;  // its nesting in the rings known, the land below
  bool land = false;
  bool counted = false;  // reached by the count of parts
};
using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, Kernel>;
using Fb = CGAL::Constrained_triangulation_face_base_2<
    Kernel, CGAL::Triangulation_face_base_with_info_2<FaceInfo, Kernel>>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<
    Kernel, Tds, CGAL::No_constraint_intersection_requiring_constructions_tag>;
using Face = Cdt::Face_handle;
using Vertex = Cdt::Vertex_handle;

Kernel::Point_2 pointOf(const GridPoint& p) {
  return {static_cast<double>(p.X), static_cast<double>(p.Y)};
}

// A vertex's grid point: the triangulation holds the grid's integers.
GridPoint gridPointOf(const Vertex& v) {
  return {static_cast<ClipperLib::cInt>(v->point().x()),
          static_cast<ClipperLib::cInt>(v->point().y())};
}

// A closed ring of constraints, each corner located from the one before;
// returns the corners.
std::vector<Vertex> insertRing(Cdt& cdt, const ClipperLib::Path& ring) {
  std::vector<Vertex> corners;
  Face hint;
  for (const GridPoint& p : ring) {
    corners.push_back(cdt.insert(pointOf(p), hint));
    hint = corners.back()->face();
  }
  for (std::size_t i = 0; i < corners.size(); ++i) {
    cdt.insert_constraint(corners[i], corners[(i + 1) % corners.size()]);
  }
  return corners;
}

// Marks the edges along the ring through `corners` on both their faces: from
// each corner to the next, the edges to the vertices on the way, which go
// onto `on`.
void markRing(const Cdt& cdt, const std::vector<Vertex>& corners, std::vector<Vertex>& on) {
  for (std::size_t k = 0; k < corners.size(); ++k) {
    Vertex from = corners[k];
    const Vertex to = corners[(k + 1) % corners.size()];
    while (from != to) {
      on.push_back(from);
      Face f;
      int i;
      Vertex next;
      cdt.includes_edge(from, to, next, f, i);
      f->info().ring |= 1 << i;
      const Face n = f->neighbor(i);
      n->info().ring |= 1 << n->index(f);
      from = next;
    }
  }
}

// CGAL's "mark domains": each face's nesting, 0 for the faces that reach the
// infinite face without crossing a bounding edge, one more across each; a
// face with odd nesting is land. Each face is marked once.
template <typename Bounds>
void markLand(Cdt& cdt, Bounds&& bounds) {
  for (Face f : cdt.all_face_handles()) f->info().marked = false;
  std::vector<Face> seeds = {cdt.infinite_face()}, across;
  for (int nesting = 0; !seeds.empty(); ++nesting) {
    std::vector<Face> stack;
    for (Face f : seeds) {
      if (!f->info().marked) f->info().marked = true, stack.push_back(f);
    }
    across.clear();
    while (!stack.empty()) {
      const Face f = stack.back();
      stack.pop_back();
      f->info().land = nesting % 2 == 1;
      for (int i = 0; i < 3; ++i) {
        const Face n = f->neighbor(i);
        if (n->info().marked) continue;
        if (bounds(f, i)) {
          across.push_back(n);
        } else {
          n->info().marked = true;
          stack.push_back(n);
        }
      }
    }
    seeds.swap(across);
  }
}

// Twice the area of a face, exact for the grid's integers.
double doubleArea(const Face& f) {
  const auto &a = f->vertex(0)->point(), &b = f->vertex(1)->point(), &c = f->vertex(2)->point();
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

// Whether the land faces around v form two runs or more, between stretches
// of sea: land meets land at v alone, a non-manifold vertex.
bool nonManifold(const Cdt& cdt, const Vertex& v) {
  const auto first = cdt.incident_faces(v);
  auto f = first;
  int changes = 0;  // from land to sea or back, going round
  do {
    const auto g = std::next(f);
    changes += f->info().land != g->info().land;
  } while (++f != first && changes <= 2);
  return changes > 2;
}

// The land faces around a non-manifold vertex v in their runs.
std::vector<std::vector<Face>> landRuns(const Cdt& cdt, const Vertex& v) {
  std::vector<Face> around;
  const auto first = cdt.incident_faces(v);
  auto f = first;
  do around.push_back(f);
  while (++f != first);
  const auto sea =
      std::find_if(around.begin(), around.end(), [](const Face& g) { return !g->info().land; });
  std::rotate(around.begin(), sea, around.end());  // starts in the sea
  std::vector<std::vector<Face>> runs;
  for (std::size_t i = 1; i < around.size(); ++i) {
    if (!around[i]->info().land) continue;
    if (!around[i - 1]->info().land) runs.emplace_back();
    runs.back().push_back(around[i]);
  }
  return runs;
}

// The grid points within two steps of non-manifold vertex v inside its land
// (in a face or on an edge not on a ring): all but one of its fans will be
// cut away, and with these points beside it they are that small.
void pointsBeside(const Cdt& cdt, const Vertex& v, std::vector<Kernel::Point_2>& beside) {
  for (int dx = -2; dx <= 2; ++dx) {
    for (int dy = -2; dy <= 2; ++dy) {
      if (dx * dx + dy * dy > 4) continue;
      const Kernel::Point_2 q(v->point().x() + dx, v->point().y() + dy);
      Cdt::Locate_type type;
      int i;
      const Face f = cdt.locate(q, type, i, v->face());
      const bool inside = type == Cdt::FACE || (type == Cdt::EDGE && !((f->info().ring >> i) & 1));
      if (inside && f->info().land) beside.push_back(q);
    }
  }
}

// At a non-manifold vertex, the runs but the one of the largest area are cut
// from the land; their corners go onto `todo`, as a cut may leave another
// such vertex there.
void cutNonManifold(Cdt& cdt, Vertex v, std::vector<Vertex>& todo) {
  if (!nonManifold(cdt, v)) return;
  const std::vector<std::vector<Face>> runs = landRuns(cdt, v);
  auto area = [](const std::vector<Face>& run) {
    double sum = 0;
    for (const Face& f : run) sum += doubleArea(f);
    return sum;
  };
  const auto kept = std::max_element(
      runs.begin(), runs.end(), [&](const auto& a, const auto& b) { return area(a) < area(b); });
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    for (std::size_t i = 0; i < run->size() && run != kept; ++i) {
      (*run)[i]->info().land = false;
      for (int k = 0; k < 3; ++k) todo.push_back((*run)[i]->vertex(k));
    }
  }
}

// The non-manifold vertices, on the rings (`onRings`), where land meets land
// at a point alone: with the points beside them in (which keeps every other
// vertex as it was, as they fall in land), all but one fan at each is cut
// away. Each vertex is looked at once, and again each time a cut touches it:
// each cut takes faces from the land for good, so there are fewer cuts than
// faces.
template <typename MarkLand>
void cutNonManifoldVertices(Cdt& cdt, const std::vector<Vertex>& onRings, MarkLand&& markLand) {
  std::vector<Vertex> todo;
  for (const Vertex& v : onRings) {
    if (nonManifold(cdt, v)) todo.push_back(v);
  }
  if (todo.empty()) return;
  std::vector<Kernel::Point_2> beside;
  for (const Vertex& v : todo) pointsBeside(cdt, v, beside);
  for (const Kernel::Point_2& q : beside) cdt.insert(q, todo.front()->face());
  markLand();
  while (!todo.empty()) {
    const Vertex v = todo.back();
    todo.pop_back();
    if (!cdt.is_infinite(v)) cutNonManifold(cdt, v, todo);
  }
}

// The height of a vertex, a given point's or the relief's there.
double heightOf(const Vertex& v, const std::vector<TopPoint>& points,
                const std::function<double(const GridPoint&)>& heightAt) {
  VertexInfo& info = v->info();
  if (std::isnan(info.height)) {
    info.height = info.point != none ? points[info.point].height : heightAt(gridPointOf(v));
  }
  return info.height;
}

// The faces within `radius` grid steps of point q, from face `start` that
// holds it (a flood across the edges nearer than that), into `faces`, and
// the least height that the top can have on the disc of that radius around
// q: at least its height at q less the radius times the steepest slope there,
// and at least the lowest corner of those faces. NaN when one of the faces
// is not land, as the disc does not lie in the land then.
double lowestWithin(const Cdt& cdt, const Kernel::Point_2& q, const Face& start, double radius,
                    std::vector<Face>& faces, const std::vector<TopPoint>& points,
                    const std::function<double(const GridPoint&)>& heightAt) {
  faces.assign(1, start);
  double steepest = 0, lowest = HUGE_VAL, atQ = NAN;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const Face f = faces[k];
    if (cdt.is_infinite(f) || !f->info().land) return NAN;
    // The face's plane in millimetres: z = z0 + a x + b y.
    double x[3], y[3], z[3];
    for (int i = 0; i < 3; ++i) {
      x[i] = f->vertex(i)->point().x() * gridStepMm;
      y[i] = f->vertex(i)->point().y() * gridStepMm;
      z[i] = heightOf(f->vertex(i), points, heightAt);
      lowest = std::min(lowest, z[i]);
    }
    const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    const double a = ((z[1] - z[0]) * (y[2] - y[0]) - (z[2] - z[0]) * (y[1] - y[0])) / det;
    const double b = ((x[1] - x[0]) * (z[2] - z[0]) - (x[2] - x[0]) * (z[1] - z[0])) / det;
    steepest = std::max(steepest, std::hypot(a, b));
    if (k == 0) atQ = z[0] + a * (q.x() * gridStepMm - x[0]) + b * (q.y() * gridStepMm - y[0]);
    for (int i = 0; i < 3; ++i) {
      const Face n = f->neighbor(i);
      const Kernel::Segment_2 edge(f->vertex(Cdt::ccw(i))->point(), f->vertex(Cdt::cw(i))->point());
      if (std::find(faces.begin(), faces.end(), n) == faces.end() &&
          CGAL::squared_distance(q, edge) < radius * radius) {
        faces.push_back(n);
      }
    }
  }
  return std::max(atQ - radius * gridStepMm * steepest, lowest);
}

// The flat top: the level, as high as found, under which the top holds a
// disc of `radius` grid steps all over, and the disc's centre, a grid point.
// Discs around the highest vertices first, centred on each and a radius and
// two away from it, each way (a peak at the coast has none around itself),
// until the vertices stand lower than the best level so far.
struct Flat {
  Kernel::Point_2 centre{0, 0};
  double height = -HUGE_VAL;
  bool found = false;
};
Flat flatTop(const Cdt& cdt, double radius, const std::vector<TopPoint>& points,
             const std::function<double(const GridPoint&)>& heightAt) {
  std::vector<std::pair<double, Vertex>> highest;
  for (Vertex v : cdt.finite_vertex_handles())
    highest.push_back({heightOf(v, points, heightAt), v});
  auto lower = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::make_heap(highest.begin(), highest.end(), lower);
  Flat flat;
  std::vector<Face> faces;
  while (!highest.empty() && highest.front().first > flat.height) {
    const Vertex v = highest.front().second;
    std::pop_heap(highest.begin(), highest.end(), lower);
    highest.pop_back();
    for (int k = 0; k < 17; ++k) {
      const double away = k == 0 ? 0.0 : k <= 8 ? radius : 2 * radius;
      const Kernel::Point_2 q(std::round(v->point().x() + away * std::cos(k * M_PI / 4)),
                              std::round(v->point().y() + away * std::sin(k * M_PI / 4)));
      const double level =
          lowestWithin(cdt, q, cdt.locate(q, v->face()), radius, faces, points, heightAt);
      if (level > flat.height) flat = {q, level, true};
    }
  }
  return flat;
}

// The bottom: the coast's vertices and edges alone, triangulated and marked
// as the top is; its land is the top's, bounded by the same edges.
std::vector<Facet> triangulateBottom(const LandTop& top) {
  Cdt cdt;
  std::vector<Vertex> at(top.at.size());
  Face hint;
  for (const auto& edge : top.coast) {
    for (uint32_t v : edge) {
      if (at[v] != Vertex()) continue;
      at[v] = cdt.insert(pointOf(top.at[v]), hint);
      at[v]->info().index = v;
      hint = at[v]->face();
    }
  }
  for (const auto& edge : top.coast) cdt.insert_constraint(at[edge[0]], at[edge[1]]);
  markLand(cdt, [](const Face& f, int i) { return f->is_constrained(i); });
  std::vector<Facet> bottom;
  for (Face f : cdt.finite_face_handles()) {
    if (f->info().land) {
      bottom.push_back(
          {f->vertex(0)->info().index, f->vertex(1)->info().index, f->vertex(2)->info().index});
    }
  }
  return bottom;
}

// The parts of the open paths in `clipper` that operation `op` keeps of
// them against its closed paths, as constraints between their points on the
// grid (where Clipper finds they cross a closed path, rounded), in CGAL's
// spatial order, each part located from the one before.
template <typename TryConstraint>
void constrainParts(Cdt& cdt, ClipperLib::Clipper& clipper, ClipperLib::ClipType op,
                    TryConstraint&& tryConstraint) {
  ClipperLib::PolyTree clipped;
  clipper.Execute(op, clipped, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  Rings parts;
  ClipperLib::OpenPathsFromPolyTree(clipped, parts);
  using Placed = std::pair<Kernel::Point_2, uint32_t>;
  std::vector<Placed> order;
  for (uint32_t i = 0; i < parts.size(); ++i) order.push_back({pointOf(parts[i].front()), i});
  CGAL::spatial_sort(
      order.begin(), order.end(),
      CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::First_of_pair_property_map<Placed>>());
  Vertex last = cdt.finite_vertices_begin();
  for (const auto& [start, i] : order) {
    const ClipperLib::Path& path = parts[i];
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
      const Vertex a = cdt.insert(pointOf(path[k]), last->face());
      last = cdt.insert(pointOf(path[k + 1]), a->face());
      tryConstraint(a, last);
    }
  }
}

// The cap: the land where the top stands above `level`, cut from its faces
// by that plane (PolygonClipper), united on the grid and grown by a step.
Rings capAbove(const Cdt& cdt, double level, const std::vector<TopPoint>& points,
               const std::function<double(const GridPoint&)>& heightAt) {
  std::vector<ClipPoint> corners;
  std::vector<std::array<uint32_t, 3>> faces;
  std::unordered_map<const void*, uint32_t> number;
  for (Face f : cdt.finite_face_handles()) {
    bool above = false;
    for (int i = 0; i < 3 && f->info().land; ++i) {
      above = above || heightOf(f->vertex(i), points, heightAt) > level;
    }
    if (!above) continue;
    std::array<uint32_t, 3> face;
    for (int i = 0; i < 3; ++i) {
      const Vertex v = f->vertex(i);
      const auto [it, added] = number.try_emplace(&*v, static_cast<uint32_t>(corners.size()));
      if (added) corners.push_back({v->point().x(), v->point().y(), heightOf(v, points, heightAt)});
      face[i] = it->second;
    }
    faces.push_back(face);
  }
  PolygonClipper plane(std::move(corners), {{2, level, 1.0}});
  ClipperLib::Clipper pieces;
  for (const auto& face : faces) {
    ClipPolygon whole, above, below;
    whole.size = 3;
    std::copy(face.begin(), face.end(), whole.corner.begin());
    plane.cut(whole, 0, above, below);
    ClipperLib::Path piece;
    for (uint32_t i = 0; i < above.size; ++i) {
      const ClipPoint& p = plane.points()[above.corner[i]];
      piece.push_back(GridPoint(std::llround(p.x), std::llround(p.y)));
    }
    pieces.AddPath(piece, ClipperLib::ptSubject, true);
  }
  Rings united, cap;
  pieces.Execute(ClipperLib::ctUnion, united, ClipperLib::pftPositive, ClipperLib::pftPositive);
  ClipperLib::ClipperOffset grow;
  grow.AddPaths(united, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  grow.Execute(cap, 1.0);
  return cap;
}

}  // namespace

LandTop triangulateLand(const Rings& rings, const std::vector<TopPoint>& points,
                        const std::vector<std::array<uint32_t, 2>>& edges,
                        const std::function<double(const GridPoint&)>& heightAt,
                        double flatRadius) {
  Cdt cdt;
  std::vector<std::vector<Vertex>> ringCorners;
  for (const ClipperLib::Path& ring : rings) ringCorners.push_back(insertRing(cdt, ring));

  // The points the edges join, in CGAL's spatial order, each located from
  // the one before; a point at a vertex already there takes it.
  std::vector<char> used(points.size(), 0);
  for (const auto& e : edges) used[e[0]] = used[e[1]] = 1;
  using Placed = std::pair<Kernel::Point_2, uint32_t>;
  std::vector<Placed> order;
  for (uint32_t i = 0; i < points.size(); ++i) {
    if (used[i]) order.push_back({pointOf(points[i].at), i});
  }
  CGAL::spatial_sort(
      order.begin(), order.end(),
      CGAL::Spatial_sort_traits_adapter_2<Kernel, CGAL::First_of_pair_property_map<Placed>>());
  std::vector<Vertex> vertexOf(points.size());
  Face hint;
  for (const auto& [p, i] : order) {
    vertexOf[i] = cdt.insert(p, hint);
    if (vertexOf[i]->info().point == none) vertexOf[i]->info().point = i;
    hint = vertexOf[i]->face();
  }
  // The edges, where no constraint crosses them: CGAL refuses one that would
  // cross (its exception, thrown before the triangulation changes). Of an
  // edge refused, the parts a step inside the rings are tried again, from
  // the points where Clipper finds it leaves that, on the grid: a crossing
  // rounded there stays inside.
  auto tryConstraint = [&](const Vertex& a, const Vertex& b) {
    if (a == b) return true;
    Face f;
    int i;
    if (cdt.dimension() == 2 && cdt.is_edge(a, b, f, i)) {  // marked as CGAL would mark it
      f->set_constraint(i, true);
      f->neighbor(i)->set_constraint(cdt.mirror_index(f, i), true);
      return true;
    }
    try {
      cdt.insert_constraint(a, b);
      return true;
    } catch (const Cdt::Intersection_of_constraints_exception&) {
      return false;
    }
  };
  ClipperLib::Clipper refused;
  for (const auto& e : edges) {
    if (!tryConstraint(vertexOf[e[0]], vertexOf[e[1]])) {
      refused.AddPath({points[e[0]].at, points[e[1]].at}, ClipperLib::ptSubject, false);
    }
  }
  ClipperLib::ClipperOffset offset;
  offset.AddPaths(rings, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  Rings shrunk;
  offset.Execute(shrunk, -1.0);
  refused.AddPaths(shrunk, ClipperLib::ptClip, true);
  constrainParts(cdt, refused, ClipperLib::ctIntersection, tryConstraint);
  // The land, and again after the flat top and once points go in beside
  // non-manifold vertices, as the faces change.
  std::vector<Vertex> onRings;
  auto markAll = [&] {
    for (Face f : cdt.all_face_handles()) f->info().ring = 0;
    onRings.clear();
    for (const std::vector<Vertex>& corners : ringCorners) markRing(cdt, corners, onRings);
    markLand(cdt, [](const Face& f, int i) { return (f->info().ring >> i) & 1; });
  };
  markAll();

  // The flat top, a cut by the plane at its level: the pieces' edges that
  // reach above it let go; a ring of constraints at the rim of its disc
  // (what lies inside it is triangulated from the ring's corners alone, all
  // at that level) and the corners of the cap's rings, within the footprint,
  // put in, so that the faces that rise across the level lie in a band a
  // step wide along the cap; the parts of the edges let go outside the cap
  // tied again. Every vertex above the level is lowered to it below.
  Flat flat;
  const double reach = flatRadius + 1;
  if (flatRadius > 0) flat = flatTop(cdt, reach, points, heightAt);
  if (flat.found) {
    Rings cap;
    ClipperLib::Clipper within;
    within.AddPaths(capAbove(cdt, flat.height, points, heightAt), ClipperLib::ptSubject, true);
    within.AddPaths(shrunk, ClipperLib::ptClip, true);
    within.Execute(ClipperLib::ctIntersection, cap, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    std::vector<std::pair<Vertex, Vertex>> above;
    for (const auto& [f, i] : cdt.finite_edges()) {
      const Vertex a = f->vertex(Cdt::ccw(i)), b = f->vertex(Cdt::cw(i));
      if (f->is_constrained(i) && !((f->info().ring >> i) & 1) &&
          std::max(heightOf(a, points, heightAt), heightOf(b, points, heightAt)) >= flat.height) {
        above.push_back({a, b});
      }
    }
    ClipperLib::Clipper outside;
    for (const auto& [a, b] : above) {
      Face f;
      int i;
      if (cdt.is_edge(a, b, f, i)) cdt.remove_constrained_edge(f, i);
      outside.AddPath({gridPointOf(a), gridPointOf(b)}, ClipperLib::ptSubject, false);
    }
    ClipperLib::Path rim;
    const int corners = std::max(16, static_cast<int>(std::ceil(2 * M_PI * flatRadius)));
    for (int k = 0; k < corners; ++k) {
      const GridPoint q(
          std::llround(flat.centre.x() + flatRadius * std::cos(2 * M_PI * k / corners)),
          std::llround(flat.centre.y() + flatRadius * std::sin(2 * M_PI * k / corners)));
      if (rim.empty() || (q != rim.back() && q != rim.front())) rim.push_back(q);
    }
    insertRing(cdt, rim);
    for (const ClipperLib::Path& ring : cap) {
      Face hint;
      for (const GridPoint& p : ring) hint = cdt.insert(pointOf(p), hint)->face();
    }
    outside.AddPaths(cap, ClipperLib::ptClip, true);
    constrainParts(cdt, outside, ClipperLib::ctDifference, tryConstraint);
    markAll();
  }
  cutNonManifoldVertices(cdt, onRings, markAll);

  LandTop top;
  const double flatReach = reach * reach;
  auto number = [&](const Vertex& v) {
    VertexInfo& info = v->info();
    if (info.index != none) return info.index;
    info.index = static_cast<uint32_t>(top.at.size());
    top.at.push_back(gridPointOf(v));
    double height = heightOf(v, points, heightAt);
    if (flat.found &&
        (height > flat.height || CGAL::squared_distance(v->point(), flat.centre) <= flatReach)) {
      height = flat.height;
    }
    top.height.push_back(height);
    return info.index;
  };
  // The land faces part by part, each part a flood across the edges between
  // land faces from a face not reached yet.
  std::vector<Face> stack;
  for (Face start : cdt.finite_face_handles()) {
    if (!start->info().land || start->info().counted) continue;
    ++top.parts;
    start->info().counted = true;
    stack.push_back(start);
    while (!stack.empty()) {
      const Face f = stack.back();
      stack.pop_back();
      top.top.push_back({number(f->vertex(0)), number(f->vertex(1)), number(f->vertex(2))});
      for (int i = 0; i < 3; ++i) {
        const Face n = f->neighbor(i);
        if (!n->info().land) {
          top.coast.push_back(
              {f->vertex(Cdt::ccw(i))->info().index, f->vertex(Cdt::cw(i))->info().index});
        } else if (!n->info().counted) {
          n->info().counted = true;
          stack.push_back(n);
        }
      }
    }
  }
  top.bottom = triangulateBottom(top);
  return top;
}
