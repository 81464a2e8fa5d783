// Exact check of a triangle solid, on CGAL's exact predicates: whether its facets
// form a manifold surface, closed, free of self-intersections, every connected part
// facing outwards, and its volume and parts. Reads only the vertex and facet tables
// given; shared by the land solid's unit tests and the STL file checker program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the check found. The later figures need the earlier ones: a surface that is
// not manifold is not looked at further, and volume and orientation are only
// defined on a closed surface without self-intersections.
struct ExactSolidCheck {
  bool manifold = false;  // every edge in at most two facets, once each way; one fan per vertex
  bool closed = false;    // and every edge in exactly two: no border
  bool selfIntersecting = false;  // two facets meet elsewhere than at a shared edge or corner
  bool outward = false;           // every connected part encloses a positive volume
  double volume = 0.0;            // enclosed by all parts, in the vertices' units cubed
  std::size_t parts = 0;          // connected parts (facets joined across edges)
  std::size_t vertices = 0, edges = 0, facets = 0;  // of the surface, for its Euler characteristic

  // "" when the solid is manifold, closed, free of self-intersections and faces
  // outwards; else the first of these that fails.
  std::string problem() const;
};

// Checks the solid of `triangles`, each three indices into `vertices`. Vertices
// must be at distinct positions (a surface that touches itself at a point does so
// at one vertex). Throws std::invalid_argument for an index out of range.
ExactSolidCheck checkSolidExactly(const std::vector<std::array<float, 3>>& vertices,
                                  const std::vector<std::array<uint32_t, 3>>& triangles);
