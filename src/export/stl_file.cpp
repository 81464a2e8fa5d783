#include "export/stl_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "io/output_file.h"

namespace {

// The hosts this builds on are little-endian, as the format is.
void put(std::string& out, const void* bytes, std::size_t size) {
  out.append(static_cast<const char*>(bytes), size);
}

void putFloat(std::string& out, float value) { put(out, &value, sizeof value); }

}  // namespace

std::string stlBytes(const LandSolid& solid) {
  std::string out;
  out.reserve(84 + 50 * solid.triangles.size());
  char header[80] = {};
  std::strncpy(header, "relief-export stl: land solid in millimetres", sizeof header - 1);
  put(out, header, sizeof header);
  const uint32_t count = static_cast<uint32_t>(solid.triangles.size());
  put(out, &count, sizeof count);
  for (const auto& t : solid.triangles) {
    const auto& a = solid.vertices[t[0]];
    const auto& b = solid.vertices[t[1]];
    const auto& c = solid.vertices[t[2]];
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
      e1[i] = static_cast<double>(b[i]) - a[i];
      e2[i] = static_cast<double>(c[i]) - a[i];
    }
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double component : n) putFloat(out, static_cast<float>(component / length));
    for (const auto* corner : {&a, &b, &c}) {
      for (float v : *corner) putFloat(out, v);
    }
    const uint16_t attribute = 0;
    put(out, &attribute, sizeof attribute);
  }
  return out;
}

bool writeStlFile(const std::string& path, const LandSolid& solid) {
  const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
    out.write(stlBytes(solid));
    return std::string();
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return false;
  }
  return true;
}
