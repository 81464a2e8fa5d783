// Guards the exact solid check that the land solid's and the STL file's tests rely
// on: a table of small solids built to fail one property each (a facet turned or
// missing, a part inside out, parts that overlap, touch at a corner or lie
// face to face), and two parts a hair apart, which exact predicates tell apart.
#include "support/exact_solid_check.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using Vertices = std::vector<std::array<float, 3>>;
using Triangles = std::vector<std::array<uint32_t, 3>>;

struct Solid {
  Vertices vertices;
  Triangles triangles;

  // Adds the tetrahedron of corners o, o + x, o + y, o + z (x mirrored by
  // `mirror` = -1), its facets facing outwards, or inwards when `inward`.
  Solid& tetrahedron(float ox, float oy, float oz, float mirror = 1, bool inward = false) {
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.push_back({ox, oy, oz});
    vertices.push_back({ox + mirror, oy, oz});
    vertices.push_back({ox, oy + 1, oz});
    vertices.push_back({ox, oy, oz + 1});
    Triangles facets = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    for (auto& t : facets) {
      if ((mirror < 0) != inward) std::swap(t[1], t[2]);
      for (uint32_t& corner : t) corner += base;
      triangles.push_back(t);
    }
    return *this;
  }
};

struct Case {
  const char* name;
  Solid solid;
  bool manifold, closed, selfIntersecting, outward;
  double volume;
  std::size_t parts;
};

TEST(ExactSolidCheck, EachFaultIsFoundAndSoundSolidsPass) {
  const double tetra = 1.0 / 6.0;
  Solid turned = Solid().tetrahedron(0, 0, 0);
  std::swap(turned.triangles[3][1], turned.triangles[3][2]);
  Solid open = Solid().tetrahedron(0, 0, 0);
  open.triangles.pop_back();
  Solid sharedCorner = Solid().tetrahedron(0, 0, 0).tetrahedron(0, 0, 0, -1);
  for (auto& t : sharedCorner.triangles) {  // the second's origin is the first's
    for (uint32_t& corner : t) corner = corner == 4 ? 0 : corner;
  }
  Solid repeated = Solid().tetrahedron(0, 0, 0);
  repeated.triangles.push_back({0, 0, 1});

  const std::vector<Case> cases = {
      // name, solid, manifold, closed, self-intersecting, outward, volume, parts
      {"a tetrahedron", Solid().tetrahedron(0, 0, 0), true, true, false, true, tetra, 1},
      {"two apart", Solid().tetrahedron(0, 0, 0).tetrahedron(2, 0, 0), true, true, false, true,
       2 * tetra, 2},
      {"two a hair apart, face to face", Solid().tetrahedron(0, 0, 0).tetrahedron(-1e-6f, 0, 0, -1),
       true, true, false, true, 2 * tetra, 2},
      {"inside out", Solid().tetrahedron(0, 0, 0, 1, true), true, true, false, false, -tetra, 1},
      {"one part inside out", Solid().tetrahedron(0, 0, 0).tetrahedron(2, 0, 0, 1, true), true,
       true, false, false, 0, 2},
      {"two that overlap", Solid().tetrahedron(0, 0, 0).tetrahedron(0.2f, 0.2f, 0.2f), true, true,
       true, false, 0, 2},
      {"two face to face, shifted", Solid().tetrahedron(0, 0, 0).tetrahedron(0, 0.25f, 0, -1), true,
       true, true, false, 0, 2},
      {"a facet missing", open, true, false, false, false, 0, 1},
      {"a facet turned", turned, false, false, false, false, 0, 0},
      {"two touching at a corner", sharedCorner, false, false, false, false, 0, 0},
      {"a facet with a repeated corner", repeated, false, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactSolidCheck check = checkSolidExactly(c.solid.vertices, c.solid.triangles);
    EXPECT_EQ(check.manifold, c.manifold);
    EXPECT_EQ(check.closed, c.closed);
    EXPECT_EQ(check.selfIntersecting, c.selfIntersecting);
    EXPECT_EQ(check.outward, c.outward);
    EXPECT_NEAR(check.volume, c.volume, 1e-6);  // the corners are floats
    EXPECT_EQ(check.parts, c.parts);
    EXPECT_EQ(check.problem().empty(), c.manifold && c.closed && !c.selfIntersecting && c.outward);
  }
}

TEST(ExactSolidCheck, SurfaceFiguresGiveTheEulerCharacteristic) {
  Solid solid;
  solid.tetrahedron(0, 0, 0);
  const ExactSolidCheck check = checkSolidExactly(solid.vertices, solid.triangles);
  EXPECT_EQ(check.vertices, 4u);
  EXPECT_EQ(check.edges, 6u);
  EXPECT_EQ(check.facets, 4u);
}

TEST(ExactSolidCheck, CornerOutOfRangeIsRefused) {
  EXPECT_THROW(checkSolidExactly({{0, 0, 0}}, {{0, 0, 1}}), std::invalid_argument);
}

}  // namespace
