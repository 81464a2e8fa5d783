// Fuzz target of the land solid: the input draws a grid of cells and every
// option of the solid. Corners are jittered, pulled closer than a float's
// resolution onto their neighbours or onto one point, and put in the middle
// of an edge (collinear, shared by the two cells); heights lie on and around
// the sea plane, so that regions touch at one point and coasts run through
// corners. Every input gives a solid that the exact check finds clean, with
// no edge shorter than the shortest a solid has, no two corners within what
// a slicer melds into one, every vertex within the box of the asked width
// and none higher than the heights allow, or the refusal for no land
// (std::runtime_error "no land above the sea plane ..."); anything else, any
// other refusal included, aborts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "mesh/cell_mesh.h"
#include "mesh/land_footprint.h"
#include "mesh/land_solid.h"
#include "support/exact_solid_check.h"

namespace {

// The input read a byte at a time; zeros once it is used up.
struct Bytes {
  const uint8_t* data;
  std::size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
};

[[noreturn]] void finding(const std::string& what) {
  std::fprintf(stderr, "land solid finding: %s\n", what.c_str());
  std::abort();
}

// Heights near the sea plane at `sea`: on it, a hair off it, or well off it.
float heightNear(float sea, uint8_t b) {
  static const float offsets[] = {0.0f,  1e-9f, -1e-9f, 1e-6f, -1e-6f, 0.01f,  -0.01f, 0.1f,
                                  -0.1f, 0.05f, 0.2f,   -0.3f, 3e-4f,  -3e-4f, 0.0f,   0.1f};
  return sea + offsets[b % 16];
}

// A corner's offset from its grid point, in cells: none, less than a float's
// resolution, small, or up to a fifth of a cell.
double jitter(uint8_t b) {
  static const double sizes[] = {0, 0, 1e-9, 1e-7, 1e-5, 1e-3, 0.05, 0.2};
  return sizes[b % 8] * ((b & 8) ? -1 : 1) * (16 + (b >> 4)) / 32.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  LandSolidOptions options;
  const uint8_t flags = in.next();
  options.plate = flags & 1;
  static const float seas[] = {0.0f, 0.02f, -0.05f, 1e-7f};
  options.seaLevel = seas[(flags >> 1) & 3];
  static const double widths[] = {150, 60, 1, 1000, 3.3, 150, 400, 20};
  options.widthMm = widths[(flags >> 3) & 7];
  static const double bases[] = {2, 1, 0.01, 1000};
  options.baseMm = bases[(flags >> 6) & 3];
  const uint8_t more = in.next();
  static const double features[] = {0.4, 0, 0.01, 10};
  options.minFeatureMm = features[more & 3];
  static const float scales[] = {1.0f, 0x1p-32f, 1e-3f, 50.0f};
  const float heightScale = scales[(more >> 2) & 3];
  const int k = 1 + in.next() % 10;  // cells a side
  const double lo = -0.3 + 0.3 * (in.next() % 5) / 4.0, hi = 0.7 + 0.6 * (in.next() % 5) / 4.0;
  const double cell = (hi - lo) / k;

  // Grid points (i, j), moved by their jitter, or onto a neighbour's place.
  std::vector<double> px((k + 1) * (k + 1)), py((k + 1) * (k + 1));
  for (int j = 0; j <= k; ++j) {
    for (int i = 0; i <= k; ++i) {
      const int n = j * (k + 1) + i;
      px[n] = lo + cell * (i + jitter(in.next()));
      py[n] = lo + cell * (j + jitter(in.next()));
    }
  }
  // Pulled onto the point before it in the row, within a float step of it, or exactly.
  for (int n = 1; n < (k + 1) * (k + 1); ++n) {
    const uint8_t b = in.next();
    if (b % 7 == 1 && n % (k + 1) != 0) px[n] = px[n - 1] + (b & 8 ? 1e-9 : 0.0), py[n] = py[n - 1];
  }

  MeshInputs inputs;
  auto addCorner = [&](double x, double y, float h) {
    inputs.corners.push_back({static_cast<float>(x * w), static_cast<float>(y * w), 3.0f * h});
    return static_cast<uint32_t>(inputs.corners.size() - 1);
  };
  const float sea = options.seaLevel / heightScale;
  std::vector<uint32_t> point((k + 1) * (k + 1));
  for (std::size_t n = 0; n < point.size(); ++n)
    point[n] = addCorner(px[n], py[n], heightNear(sea, in.next()));
  // A corner in the middle of some horizontal edges, listed by the cells on both sides.
  std::vector<uint32_t> middle(k * (k + 1), UINT32_MAX);
  for (int j = 0; j <= k; ++j) {
    for (int i = 0; i < k; ++i) {
      if (in.next() % 4 != 1) continue;
      const int a = j * (k + 1) + i, b = a + 1;
      middle[j * k + i] =
          addCorner((px[a] + px[b]) / 2, (py[a] + py[b]) / 2, heightNear(sea, in.next()));
    }
  }
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      const int a = j * (k + 1) + i, b = a + 1, c = b + k + 1, d = a + k + 1;
      std::vector<uint32_t> ring = {point[a]};  // counter-clockwise
      if (middle[j * k + i] != UINT32_MAX) ring.push_back(middle[j * k + i]);
      ring.push_back(point[b]);
      ring.push_back(point[c]);
      if (middle[(j + 1) * k + i] != UINT32_MAX) ring.push_back(middle[(j + 1) * k + i]);
      ring.push_back(point[d]);
      const double sx = (px[a] + px[b] + px[c] + px[d]) / 4,
                   sy = (py[a] + py[b] + py[c] + py[d]) / 4;
      inputs.cells.push_back({static_cast<float>(sx * w),
                              static_cast<float>(sy * w),
                              heightNear(sea, in.next()),
                              0.5f,
                              {0.5f, 0.5f},
                              static_cast<uint32_t>(ring.size())});
      inputs.cellCorners.insert(inputs.cellCorners.end(), ring.begin(), ring.end());
    }
  }
  inputs.facetCount = inputs.cells.size();
  const CellMesh mesh(std::move(inputs));
  // A tessellation's cells are convex around their site: an input whose fan
  // triangles turn over (jitter beside a pulled corner) is none, and is skipped.
  const uint32_t* corner = mesh.cellCorners().data();
  for (const MeshCell& c : mesh.cells()) {
    for (uint32_t j = 0; j < c.cornerCount; ++j) {
      const MeshCorner& p = mesh.corners()[corner[j]];
      const MeshCorner& q = mesh.corners()[corner[(j + 1) % c.cornerCount]];
      const double turn =
          (double(p.x) - c.x) * (double(q.y) - c.y) - (double(p.y) - c.y) * (double(q.x) - c.x);
      if (turn < 0) return 0;
    }
    corner += c.cornerCount;
  }

  LandSolid solid;
  try {
    solid = buildLandSolid(mesh, heightScale, options);
  } catch (const std::runtime_error& e) {
    // No land: refused, never written.
    const std::string why = e.what();
    if (why.rfind("no land above the sea plane", 0) == 0) return 0;
    finding(std::string("refused: ") + e.what());
  }
  // Within the box of the asked width, to the grid's rounding: x and y from
  // 0 to the width, z from the bottom to the base plus the highest height
  // above the sea plane at the solid's scale.
  float highest = options.seaLevel;
  for (const MeshCell& c : mesh.cells()) highest = std::max(highest, heightScale * c.height);
  for (const MeshCorner& c : mesh.corners())
    highest = std::max(highest, cornerHeight(heightScale, c.sum));
  const double top = options.baseMm + (double(highest) - options.seaLevel) * solid.scale;
  for (const auto& v : solid.vertices) {
    for (int i = 0; i < 2; ++i) {
      if (!(v[i] >= -gridStepMm && v[i] <= options.widthMm + gridStepMm))
        finding("a vertex at " + std::to_string(v[i]) + " mm, outside the box of " +
                std::to_string(options.widthMm) + " mm");
    }
    if (!(v[2] >= 0 && v[2] <= top * (1 + 1e-6) + 1e-6))
      finding("a vertex at height " + std::to_string(v[2]) + " mm, above the " +
              std::to_string(top) + " mm the heights allow");
  }
  std::vector<std::array<float, 3>> sorted = solid.vertices;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    finding("two vertices at one place");
  // No two corners within 0.05 mm, the spacing a slicer keeps between them
  // (CuraEngine melds corners within 0.03 mm into one): the bottom holds a
  // copy of every corner of the top, so they are compared in its plane,
  // swept in x.
  constexpr double melded = 0.05;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = i + 1; j < sorted.size() && sorted[j][0] - sorted[i][0] < melded; ++j) {
      const double apart =
          std::hypot(double(sorted[j][0]) - sorted[i][0], double(sorted[j][1]) - sorted[i][1]);
      if (sorted[i][2] == 0 && sorted[j][2] == 0 && apart < melded)
        finding("corners " + std::to_string(apart) + " mm apart");
    }
  }
  for (const auto& t : solid.triangles) {
    for (int e = 0; e < 3; ++e) {
      const auto &p = solid.vertices[t[e]], &q = solid.vertices[t[(e + 1) % 3]];
      const double length =
          std::hypot(double(p[0]) - q[0], double(p[1]) - q[1], double(p[2]) - q[2]);
      if (!(length >= shortestEdgeMm * (1 - 1e-6)))
        finding("an edge of " + std::to_string(length) + " mm");
    }
  }
  const std::string problem = checkSolidExactly(solid.vertices, solid.triangles).problem();
  if (!problem.empty()) finding(problem);
  return 0;
}
