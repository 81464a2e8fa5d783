// Guards the binary STL layout: the header, the facet count, 50 bytes a facet
// with its unit normal before its corners in order, little-endian floats; read
// back, the file gives the solid's own corners bit for bit.
#include "export/stl_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

float floatAt(const std::string& bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// A tetrahedron with one corner at the origin, its facets outward.
LandSolid tetrahedron() {
  LandSolid solid;
  solid.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
  solid.triangles = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  return solid;
}

TEST(StlFile, LayoutAndNormals) {
  const LandSolid solid = tetrahedron();
  const std::string bytes = stlBytes(solid);
  ASSERT_EQ(bytes.size(), 84u + 50u * 4u);
  EXPECT_EQ(bytes.compare(0, 5, "relie"), 0);
  uint32_t count;
  std::memcpy(&count, bytes.data() + 80, sizeof count);
  EXPECT_EQ(count, 4u);

  const float expected[4][3] = {{0, 0, -1},
                                {0, -1, 0},
                                {-1, 0, 0},
                                {1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f), 1 / std::sqrt(3.0f)}};
  for (std::size_t f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    const std::size_t at = 84 + 50 * f;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(floatAt(bytes, at + 4 * i), expected[f][i], 1e-7);
    for (int v = 0; v < 3; ++v) {
      for (int i = 0; i < 3; ++i) {
        const float written = floatAt(bytes, at + 12 + 12 * v + 4 * i);
        EXPECT_EQ(std::memcmp(&written, &solid.vertices[solid.triangles[f][v]][i], 4), 0);
      }
    }
    EXPECT_EQ(bytes[at + 48], 0);
    EXPECT_EQ(bytes[at + 49], 0);
  }
}

}  // namespace
