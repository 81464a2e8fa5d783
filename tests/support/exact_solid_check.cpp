/*
 * Judges a triangle solid in stages, each run only when the ones before it hold, because CGAL's
 * later functions rely on what the earlier tests establish. The tables are copied into CGAL's
 * types, the bare facets are tested, and a mesh is built from them and measured. An early return
 * leaves the later fields at their defaults, so problem() must ask in the same order to name the
 * stage that stopped the check.
 */
#include "support/exact_solid_check.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/connected_components.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <stdexcept>

namespace {

// Exact predicates (orientation, intersection tests) on double coordinates, which
// hold every float exactly; the volume is a double sum.
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

}  // namespace

std::string ExactSolidCheck::problem() const {
  if (!manifold) return "the facets do not form a manifold surface";
  if (!closed) return "the surface is not closed";
  if (selfIntersecting) return "the surface intersects itself";
  if (!outward) return "a part does not face outwards";
  return "";
}

ExactSolidCheck checkSolidExactly(const std::vector<std::array<float, 3>>& vertices,
                                  const std::vector<std::array<uint32_t, 3>>& triangles) {
  std::vector<Kernel::Point_3> points;
  points.reserve(vertices.size());
  for (const auto& v : vertices) points.emplace_back(v[0], v[1], v[2]);
  std::vector<std::array<std::size_t, 3>> facets;
  facets.reserve(triangles.size());
  for (const auto& t : triangles) {
    for (const uint32_t corner : t) {
      // Must come before CGAL uses the indices to look up points; with 4 vertices, index 4 already
      // throws.
      if (corner >= vertices.size()) throw std::invalid_argument("facet corner out of range");
    }
    facets.push_back({t[0], t[1], t[2]});
  }

  ExactSolidCheck check;
  // Sees only indices, not positions: two vertices at one place with different indices count as
  // separate, which leaves a border there.
  check.manifold = PMP::is_polygon_soup_a_polygon_mesh(facets);
  if (!check.manifold) return check;
  Mesh mesh;
  PMP::polygon_soup_to_polygon_mesh(points, facets, mesh);
  check.vertices = mesh.number_of_vertices();
  check.edges = mesh.number_of_edges();
  check.facets = mesh.number_of_faces();
  check.parts = PMP::connected_components(
      mesh, mesh.add_property_map<Mesh::Face_index, std::size_t>("f:part").first);

  check.closed = CGAL::is_closed(mesh);
  if (!check.closed) return check;
  check.selfIntersecting = PMP::does_self_intersect(mesh);
  if (check.selfIntersecting) return check;

  // Each part on its own: the orientation test looks at one part only.
  check.volume = PMP::volume(mesh);
  std::vector<Mesh> parts;
  PMP::split_connected_components(mesh, parts);
  check.outward = true;
  for (const Mesh& part : parts) {
    // The total volume cannot replace this test: an outward cube of volume 8 around an inward one
    // of volume 1 totals 7, yet the inner part gives -1 and fails.
    check.outward = check.outward && PMP::is_outward_oriented(part) && PMP::volume(part) > 0;
  }
  return check;
}
