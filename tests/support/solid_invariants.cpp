/*
 * Checks a triangle solid in stages and stops at the first fault: vertices, then each facet with
 * its edges, then edge pairing, the fan around each vertex, and last the volume of each part. The
 * facet pass fills the two tables that the pairing and fan stages read. Volumes come last because
 * the sum over facets is an enclosed volume only for a closed surface. Triangle indices must lie
 * within the vertex table, since they are used unchecked.
 */
#include "support/solid_invariants.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

using Corner = std::array<float, 3>;

std::string text(const Corner& p) {
  std::ostringstream out;
  out.precision(9);
  out << "(" << p[0] << ", " << p[1] << ", " << p[2] << ")";
  return out.str();
}

// The unit normal from the float corners, in double precision.
std::array<double, 3> exactNormal(const Corner& a, const Corner& b, const Corner& c) {
  double e1[3], e2[3];
  for (int i = 0; i < 3; ++i) e1[i] = double(b[i]) - a[i], e2[i] = double(c[i]) - a[i];
  std::array<double, 3> n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
  const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // A zero-area facet has length 0, and 0 / 0 gives NaN; the caller recognises such facets by
  // their non-finite normal.
  for (double& v : n) v /= length;
  return n;
}

// The same in float arithmetic, as a mesh checker working in floats finds it.
std::array<float, 3> floatNormal(const Corner& a, const Corner& b, const Corner& c) {
  float e1[3], e2[3];
  for (int i = 0; i < 3; ++i) e1[i] = b[i] - a[i], e2[i] = c[i] - a[i];
  std::array<float, 3> n = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& v : n) v /= length;
  return n;
}

// The start goes in the high half and the end in the low half, so (1, 2) and (2, 1) are different
// keys and swapping the halves gives the opposite edge.
uint64_t directed(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// Disjoint sets over vertex indices. A root is its own parent, and find shortens the path as it
// climbs.
struct Groups {
  std::vector<uint32_t> parent;
  explicit Groups(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
  uint32_t find(uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
};

std::vector<uint32_t> partOfVertex(const LandSolid& solid) {
  Groups groups(solid.vertices.size());
  for (const auto& t : solid.triangles) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = groups.find(t[k]), b = groups.find(t[(k + 1) % 3]);
      // The smaller root wins, so a part is named by its lowest vertex index: joining roots 2 and
      // 5 sets parent[5] to 2.
      if (a != b) groups.parent[std::max(a, b)] = std::min(a, b);
    }
  }
  std::vector<uint32_t> part(solid.vertices.size());
  for (uint32_t v = 0; v < part.size(); ++v) part[v] = groups.find(v);
  return part;
}

// Volume of the tetrahedron from the origin to the facet, positive when a, b, c run
// counter-clockwise seen from outside. The corners (1, 0, 0), (0, 1, 0), (0, 0, 1) give 1 / 6.
double signedVolume(const Corner& a, const Corner& b, const Corner& c) {
  const double ax = a[0], ay = a[1], az = a[2];
  const double bx = b[0], by = b[1], bz = b[2];
  const double cx = c[0], cy = c[1], cz = c[2];
  return (ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)) / 6.0;
}

}  // namespace

std::string brokenSolidInvariant(const LandSolid& solid) {
  std::ostringstream out;
  std::set<std::array<uint32_t, 3>> positions;
  for (const Corner& p : solid.vertices) {
    std::array<uint32_t, 3> bits;  // -0 and 0 are one position
    const Corner q = {p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f};
    std::memcpy(bits.data(), q.data(), sizeof bits);
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
      return "vertex " + text(p) + " is not finite";
    }
    if (!positions.insert(bits).second) return "two vertices at " + text(p);
  }

  std::unordered_map<uint64_t, int> uses;
  std::unordered_map<uint32_t, std::map<uint32_t, uint32_t>> around;  // v -> (a -> b) per facet
  for (const auto& t : solid.triangles) {
    const Corner& a = solid.vertices[t[0]];
    const Corner& b = solid.vertices[t[1]];
    const Corner& c = solid.vertices[t[2]];
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
      return "facet with a repeated corner at " + text(a);
    const auto exact = exactNormal(a, b, c);
    if (!std::isfinite(exact[0]) || !std::isfinite(exact[1]) || !std::isfinite(exact[2])) {
      return "facet of zero area at " + text(a) + " " + text(b) + " " + text(c);
    }
    if (exact[2] < 0 && !(a[2] == 0 && b[2] == 0 && c[2] == 0)) {
      return "facet facing down above the bottom at " + text(a) + " " + text(b) + " " + text(c);
    }
    const auto rounded = floatNormal(a, b, c);
    for (int i = 0; i < 3; ++i) {
      // The negated comparison also rejects NaN, which a float normal becomes when its length
      // rounds to 0.
      if (!(std::fabs(rounded[i] - exact[i]) < 5e-4)) {
        out << "facet " << text(a) << " " << text(b) << " " << text(c)
            << ": its float normal is off by " << std::fabs(rounded[i] - exact[i]);
        return out.str();
      }
    }
    for (int k = 0; k < 3; ++k) {
      const uint32_t p = t[k], q = t[(k + 1) % 3], r = t[(k + 2) % 3];
      if (++uses[directed(p, q)] > 1) return "edge used twice the same way at " + text(a);
      // Facet {5, 7, 9} enters 7 -> 9 under vertex 5, 9 -> 5 under 7 and 5 -> 7 under 9, so each
      // vertex can step from one facet to its neighbour.
      if (!around[p].emplace(q, r).second) return "two facets leave the same edge at " + text(a);
    }
  }
  for (const auto& [edge, count] : uses) {
    if (uses.count(directed(uint32_t(edge), uint32_t(edge >> 32))) == 0) {
      return "edge without its opposite at " + text(solid.vertices[edge >> 32]);
    }
  }
  for (const auto& [v, fan] : around) {
    // Follow the facets around v: one cycle through all of them.
    std::size_t steps = 0;
    uint32_t at = fan.begin()->first;
    // Two tetrahedra sharing one vertex give it a fan of 6 entries, but the walk is back at its
    // start after 3 steps, and 3 != 6 reports it. The bound on steps ends a walk that never
    // returns to its start.
    do {
      const auto next = fan.find(fan.at(at));
      if (next == fan.end()) return "open fan around " + text(solid.vertices[v]);
      at = next->first;
      ++steps;
    } while (at != fan.begin()->first && steps <= fan.size());
    if (steps != fan.size()) return "facets around " + text(solid.vertices[v]) + " in two fans";
  }

  const std::vector<uint32_t> part = partOfVertex(solid);
  std::map<uint32_t, double> volumes;
  for (const auto& t : solid.triangles) {
    volumes[part[t[0]]] +=
        signedVolume(solid.vertices[t[0]], solid.vertices[t[1]], solid.vertices[t[2]]);
  }
  for (const auto& [root, volume] : volumes) {
    // Parts are judged singly because a total hides an inverted one: volumes 3 and -1 still sum to
    // 2. The negation also catches NaN.
    if (!(volume > 0)) {
      out << "part at " << text(solid.vertices[root]) << " has volume " << volume;
      return out.str();
    }
  }
  return "";
}

double solidVolume(const LandSolid& solid) {
  double volume = 0;
  for (const auto& t : solid.triangles) {
    volume += signedVolume(solid.vertices[t[0]], solid.vertices[t[1]], solid.vertices[t[2]]);
  }
  return volume;
}

std::size_t solidParts(const LandSolid& solid) {
  const std::vector<uint32_t> part = partOfVertex(solid);
  std::set<uint32_t> roots;
  // Going through the triangles leaves out vertices that no facet uses, each of which is a root of
  // its own.
  for (const auto& t : solid.triangles) roots.insert(part[t[0]]);
  return roots.size();
}
