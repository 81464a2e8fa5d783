// Test helper program: reads a binary STL file as a slicer would, joining the
// facets' corners that are equal to the bit (-0 and 0 as one), and prints the exact
// solid check of tests/support/exact_solid_check.h, one "name: value" a line:
//   stl_check FILE.stl
// Exit status 0 once the figures are printed, whatever they are; 1 when the file
// cannot be read or is not a binary STL file of the size its facet count says.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/exact_solid_check.h"

namespace {

using Corner = std::array<float, 3>;

float floatAt(const std::string& bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);  // little-endian, as the host
  return value + 0.0f;                                       // -0 joins 0
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: stl_check FILE.stl\n");
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || bytes.size() < 84) {
    std::fprintf(stderr, "stl_check: %s: not a binary STL file\n", argv[1]);
    return 1;
  }
  uint32_t count;
  std::memcpy(&count, bytes.data() + 80, sizeof count);
  if (bytes.size() != 84 + 50 * std::size_t(count)) {
    std::fprintf(stderr, "stl_check: %s: %zu bytes for %u facets\n", argv[1], bytes.size(), count);
    return 1;
  }

  // Facet f's corner k is at 84 + 50 f + 12 (after the normal) + 12 k.
  std::vector<Corner> vertices;
  std::vector<std::array<uint32_t, 3>> triangles(count);
  std::map<Corner, uint32_t> index;
  for (uint32_t f = 0; f < count; ++f) {
    for (int k = 0; k < 3; ++k) {
      const std::size_t at = 84 + 50 * std::size_t(f) + 12 + 12 * k;
      const Corner p = {floatAt(bytes, at), floatAt(bytes, at + 4), floatAt(bytes, at + 8)};
      const auto [it, added] = index.emplace(p, static_cast<uint32_t>(vertices.size()));
      if (added) vertices.push_back(p);
      triangles[f][k] = it->second;
    }
  }

  const ExactSolidCheck check = checkSolidExactly(vertices, triangles);
  auto yes = [](bool b) { return b ? "yes" : "no"; };
  std::printf("manifold: %s\n", yes(check.manifold));
  std::printf("closed: %s\n", yes(check.closed));
  std::printf("self-intersecting: %s\n", yes(check.selfIntersecting));
  std::printf("outward: %s\n", yes(check.outward));
  std::printf("volume: %.9g\n", check.volume);
  std::printf("parts: %zu\n", check.parts);
  std::printf("vertices: %zu\nedges: %zu\nfacets: %zu\n", check.vertices, check.edges,
              check.facets);
  std::printf("problem: %s\n", check.problem().empty() ? "none" : check.problem().c_str());
  return 0;
}
