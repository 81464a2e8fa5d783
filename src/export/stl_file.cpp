/*
 * Lays a land solid out in memory as one binary STL image, then hands that image in a single write
 * to writeWholeFile. put copies each piece and returns the position after it, so the order of the
 * calls is the order of the bytes.
 */
#include "export/stl_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "io/output_file.h"

namespace {

// The hosts this builds on are little-endian, as the format is.
char* put(char* at, const void* bytes, std::size_t size) {
  // Copied bytewise because facets are not aligned for floats: the second one starts at 84 + 50 =
  // 134.
  std::memcpy(at, bytes, size);
  return at + size;
}

}  // namespace

std::string stlBytes(const LandSolid& solid) {
  // 84 is the 80-byte header and the 4-byte count, 50 is twelve floats and a 2-byte word: two
  // facets make 184 bytes.
  std::string out(84 + 50 * solid.triangles.size(), '\0');
  char* at = out.data();
  char header[80] = {};
  std::strncpy(header, "relief-export stl: land solid in millimetres", sizeof header - 1);
  at = put(at, header, sizeof header);
  const uint32_t count = static_cast<uint32_t>(solid.triangles.size());
  at = put(at, &count, sizeof count);
  for (const auto& t : solid.triangles) {
    const auto& a = solid.vertices[t[0]];
    const auto& b = solid.vertices[t[1]];
    const auto& c = solid.vertices[t[2]];
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
      e1[i] = static_cast<double>(b[i]) - a[i];
      e2[i] = static_cast<double>(c[i]) - a[i];
    }
    // The cross product e1 x e2, so the corners' order picks the side: (0,0,0), (1,0,0), (0,1,0)
    // gives (0,0,1).
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    float facet[12];
    for (int i = 0; i < 3; ++i) facet[i] = static_cast<float>(n[i] / length);
    for (int i = 0; i < 3; ++i) facet[3 + i] = a[i], facet[6 + i] = b[i], facet[9 + i] = c[i];
    at = put(at, facet, sizeof facet);
    at += 2;  // the attribute count, 0
  }
  return out;
}

bool writeStlFile(const std::string& path, const LandSolid& solid) {
  const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
    // The result of write can be passed over: writeWholeFile flushes the stream afterwards and
    // reports its error.
    out.write(stlBytes(solid));
    return std::string();
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return false;
  }
  return true;
}
