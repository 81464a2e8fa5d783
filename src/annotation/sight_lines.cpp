#include "annotation/sight_lines.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <vector>

#include "mesh/visible_land.h"

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Triangle3 = Kernel::Triangle_3;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle3>::const_iterator>;
using AabbTree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;

Point pointOf(Four p) { return Point(p[0], p[1], p[2]); }
Point pointOf(const glm::dvec3& p) { return Point(p.x, p.y, p.z); }

// Whether the frame draws none of the triangle: all of it below the sea
// plane, or beyond one side of the sea quad's rim.
bool neverDrawn(Four a, Four b, Four c) {
  const auto allBelow = [&](int axis, float at) {
    return a[axis] < at && b[axis] < at && c[axis] < at;
  };
  const auto allAbove = [&](int axis, float at) {
    return a[axis] > at && b[axis] > at && c[axis] > at;
  };
  return allBelow(2, 0.0f) || allBelow(0, seaRimLow) || allAbove(0, seaRimHigh) ||
         allBelow(1, seaRimLow) || allAbove(1, seaRimHigh);
}

}  // namespace

struct SightLines::Tree {
  std::vector<Triangle3> triangles;
  std::vector<uint32_t> cells;  // per triangle, its cell's index
  AabbTree tree;
};

SightLines::SightLines(const CellMesh& mesh, MeshScales scales) : tree_(std::make_unique<Tree>()) {
  // The fans come cell by cell, a triangle per corner.
  const std::vector<MeshCell>& cells = mesh.cells();
  uint32_t cell = 0, inCell = 0;  // the triangle's cell, and its triangles so far
  forEachFanTriangle(mesh, scales, NoColours(),
                     [&](Four site, Four corner, Four previous, Four, int, int, int) {
                       while (inCell == cells[cell].cornerCount) ++cell, inCell = 0;
                       ++inCell;
                       // A triangle of no area (a cell listing a corner twice)
                       // has no plane for the tree's tests.
                       const Triangle3 t(pointOf(site), pointOf(corner), pointOf(previous));
                       if (neverDrawn(site, corner, previous) || t.is_degenerate()) return;
                       tree_->triangles.push_back(t);
                       tree_->cells.push_back(cell);
                     });
  tree_->tree.insert(tree_->triangles.begin(), tree_->triangles.end());
  tree_->tree.build();
}

SightLines::~SightLines() = default;

bool SightLines::clear(const glm::dvec3& from, const glm::dvec3& to) const {
  return !tree_->tree.do_intersect(Kernel::Segment_3(pointOf(from), pointOf(to)));
}

SightLines::Hit SightLines::firstHit(const glm::dvec3& from, const glm::dvec3& direction) const {
  Hit hit;
  const Kernel::Ray_3 ray(pointOf(from), Kernel::Vector_3(direction.x, direction.y, direction.z));
  if (const auto land = tree_->tree.first_intersection(ray)) {
    // Where the ray meets the triangle: a point, or a segment when it runs in
    // the triangle's plane, which it enters at the segment's nearer end.
    Point at;
    if (const Point* p = boost::get<Point>(&land->first)) {
      at = *p;
    } else {
      const Kernel::Segment_3& s = boost::get<Kernel::Segment_3>(land->first);
      const Point eye = pointOf(from);
      at = CGAL::squared_distance(s.source(), eye) <= CGAL::squared_distance(s.target(), eye)
               ? s.source()
               : s.target();
    }
    if (at.z() >= 0) {
      hit.found = true;
      hit.at = {at.x(), at.y(), at.z()};
      hit.cell = tree_->cells[static_cast<std::size_t>(land->second - tree_->triangles.begin())];
      return hit;
    }
  }
  // No land above the sea on the way: the sea plane, if the ray comes down to it.
  if (from.z > 0 && direction.z < 0) {
    hit.found = true;
    hit.at = from + direction * (-from.z / direction.z);
  }
  return hit;
}
