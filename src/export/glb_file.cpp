#include "export/glb_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "io/output_file.h"
#include "mesh/polygon_clip.h"

namespace {

using Json = nlohmann::ordered_json;

// GLB container: a 12-byte header, then chunks of a length, a type and data
// padded to 4 bytes.
constexpr uint32_t glbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t glbVersion = 2;
constexpr uint32_t jsonChunkType = 0x4E4F534A;  // "JSON"
constexpr uint32_t binChunkType = 0x004E4942;   // "BIN\0"

constexpr int floatComponent = 5126;       // accessor.componentType FLOAT
constexpr int unsignedInt = 5125;          // accessor.componentType UNSIGNED_INT
constexpr int arrayBuffer = 34962;         // bufferView.target ARRAY_BUFFER
constexpr int elementArrayBuffer = 34963;  // bufferView.target ELEMENT_ARRAY_BUFFER

// The sea quad's square, which the land is clipped to: (-0.5, -0.5) to (1.5, 1.5).
constexpr double seaLow = -0.5, seaHigh = 1.5;

// One primitive: its vertices (three floats each of position and colour) and
// its triangles, three vertex indices each.
struct Part {
  std::vector<float> positions, colours;
  std::vector<uint32_t> indices;
};

// Metres per map unit in the model: east-west, north-south, and of height.
struct Placement {
  float east, north, up;
};

Placement placement(float widthMetres, const ModelProportions& proportions) {
  if (!proportions.trueRatio) return {widthMetres, widthMetres, widthMetres};
  return {static_cast<float>(widthMetres * proportions.eastWest),
          static_cast<float>(widthMetres * proportions.northSouth), widthMetres};
}

// Map space (x east, y north, z up, the unit square) to glTF's Y-up space in
// metres, centred on the map's middle: x stays x, the height becomes y, north
// becomes -z. Float arithmetic: the offset from the middle, then the product.
void addVertex(Part& part, float x, float y, float z, const glm::vec3& colour, Placement at) {
  const float p[3] = {at.east * (x - 0.5f), at.up * z, -(at.north * (y - 0.5f))};
  for (float v : p) {
    if (!std::isfinite(v)) {
      std::ostringstream message;
      message << "a width of " << at.up
              << " m makes coordinates of the model overflow single precision";
      throw std::runtime_error(message.str());
    }
    part.positions.push_back(v);
  }
  // The renderer takes vertex colours as they come within 0..1; a site's grey
  // above 1 (a large town, or a raised colour scale) is as white as 1.
  for (int k = 0; k < 3; ++k) part.colours.push_back(std::min(std::max(colour[k], 0.0f), 1.0f));
}

// Twice the area of a triangle as written, seen from above (glTF's +y), in
// double from the floats: positive when it runs counter-clockwise there.
double areaFromAbove(const Part& part, uint32_t a, uint32_t b, uint32_t c) {
  const float* p = part.positions.data();
  const double ax = p[3 * a], az = p[3 * a + 2];
  const double bx = p[3 * b], bz = p[3 * b + 2];
  const double cx = p[3 * c], cz = p[3 * c + 2];
  return (bx - ax) * -(cz - az) - -(bz - az) * (cx - ax);
}

// Whether the triangle's edges, in double from the floats, are parallel.
bool hasNoArea(const Part& part, uint32_t a, uint32_t b, uint32_t c) {
  const float* p = part.positions.data();
  double e1[3], e2[3];
  for (int k = 0; k < 3; ++k) {
    e1[k] = static_cast<double>(p[3 * b + k]) - p[3 * a + k];
    e2[k] = static_cast<double>(p[3 * c + k]) - p[3 * a + k];
  }
  return e1[1] * e2[2] - e1[2] * e2[1] == 0 && e1[2] * e2[0] - e1[0] * e2[2] == 0 &&
         e1[0] * e2[1] - e1[1] * e2[0] == 0;
}

// The cell fans clipped to the sea quad's square as the land, the sea quad as
// the sea. Each cell's site and corners are one vertex each, shared by its fan
// triangles (coloured as `colouring` says), and a point where
// an edge of the fan leaves the square one more, its colour between its ends'.
// Triangles run counter-clockwise seen from above, as glTF's front faces run
// around their normal, which a reader computes flat when none is given.
void gatherParts(const CellMesh& mesh, MeshScales scales, MeshColouring colouring, Placement place,
                 Part& land, Part& sea, int64_t& leftOut, int64_t& beyond) {
  leftOut = beyond = 0;
  std::vector<ClipPoint> points;
  std::vector<glm::vec3> colours;
  std::vector<std::array<uint32_t, 3>> fans;
  withVertexColours(mesh, colouring, scales.colorScale, [&](const auto& vertexColours) {
    const uint32_t* index = mesh.cellCorners().data();
    for (const MeshCell& cell : mesh.cells()) {
      const uint32_t site = static_cast<uint32_t>(points.size());
      points.push_back({cell.x, cell.y, scales.heightScale * cell.height});
      const auto cellColours = vertexColours.cell(cell);
      colours.push_back(vec3Of(cellColours.site()));
      const uint32_t n = cell.cornerCount;
      for (uint32_t j = 0; j < n; ++j) {
        const MeshCorner& c = mesh.corners()[index[j]];
        points.push_back({c.x, c.y, cornerHeight(scales.heightScale, c.sum)});
        colours.push_back(vec3Of(cellColours.corner(index[j])));
      }
      // The viewer's (site, corner j, corner j - 1), clockwise seen from above.
      for (uint32_t j = 0; j < n; ++j)
        fans.push_back({site, site + 1 + j, site + 1 + (j + n - 1) % n});
      index += n;
    }
  });
  PolygonClipper clipper(std::move(points), {});
  std::vector<std::size_t> sides;
  for (const ClipPlane& side : boxSides(seaLow, seaHigh, seaLow, seaHigh)) {
    sides.push_back(clipper.addPlane(side));
  }
  std::vector<ClipPolygon> kept;
  for (const auto& t : fans) {
    ClipPolygon piece, outside;
    piece.size = 3;
    std::copy(t.begin(), t.end(), piece.corner.begin());
    for (std::size_t k : sides) {
      if (piece.size >= 3) clipper.cut(ClipPolygon(piece), k, piece, outside);
    }
    if (piece.size >= 3) {
      kept.push_back(piece);
    } else {
      ++beyond;
    }
  }

  // The vertices the kept pieces use, in the order of their first use.
  const std::vector<ClipPoint>& at = clipper.points();
  std::vector<uint32_t> vertex(at.size(), UINT32_MAX);
  // Each point the clipper made takes the colour between its edge's ends, in
  // the order made: an edge may end at a point made by an earlier cut (a
  // triangle across a corner of the square).
  for (const Crossing& c : clipper.crossings()) {
    const float t = static_cast<float>(c.t);
    const glm::vec3 between = colours[c.a] + t * (colours[c.b] - colours[c.a]);
    colours.push_back(between);
  }
  std::vector<std::array<uint32_t, 3>> triangles;
  for (ClipPolygon& p : kept) {
    for (uint32_t i = 0; i < p.size; ++i) {
      uint32_t& v = vertex[p.corner[i]];
      if (v == UINT32_MAX) {
        const ClipPoint& c = at[p.corner[i]];
        v = static_cast<uint32_t>(land.positions.size() / 3);
        addVertex(land, static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z),
                  colours[p.corner[i]], place);
      }
      p.corner[i] = v;
    }
    triangles.clear();
    triangulatePolygon(
        p, [&](uint32_t a, uint32_t b, uint32_t c) { return -areaFromAbove(land, a, b, c); },
        triangles);
    for (const auto& t : triangles) {
      // Turned to run counter-clockwise seen from above; one of no area draws nothing.
      if (hasNoArea(land, t[0], t[1], t[2])) {
        ++leftOut;
        continue;
      }
      land.indices.insert(land.indices.end(), {t[0], t[2], t[1]});
    }
  }

  // The sea: its middle and its four corners, bright blue in the middle.
  for (int k = 0; k < seaTriangles; ++k) {
    const Triangle& p = CellMesh::sea.positions[k];
    uint32_t corner[3];
    for (int v = 0; v < 3; ++v) {
      uint32_t i = 0;
      const uint32_t n = static_cast<uint32_t>(sea.positions.size() / 3);
      while (i < n && !(sea.positions[3 * i] == place.east * (p.corner[v].x - 0.5f) &&
                        sea.positions[3 * i + 2] == -(place.north * (p.corner[v].y - 0.5f)))) {
        ++i;
      }
      if (i == n) {
        addVertex(sea, p.corner[v].x, p.corner[v].y, p.corner[v].z,
                  CellMesh::sea.colours[k].corner[v], place);
      }
      corner[v] = i;
    }
    if (areaFromAbove(sea, corner[0], corner[1], corner[2]) < 0) std::swap(corner[1], corner[2]);
    sea.indices.insert(sea.indices.end(), {corner[0], corner[1], corner[2]});
  }
}

// Exact bounds of each component of a VEC3 attribute, as the accessor states them.
void bounds(const std::vector<float>& values, Json& min, Json& max) {
  float lo[3] = {values[0], values[1], values[2]};
  float hi[3] = {values[0], values[1], values[2]};
  for (std::size_t i = 3; i < values.size(); ++i) {
    const std::size_t k = i % 3;
    lo[k] = std::min(lo[k], values[i]);
    hi[k] = std::max(hi[k], values[i]);
  }
  // A float widened to double prints as the shortest text that reads back as
  // that double, hence as that float.
  min = Json::array(
      {static_cast<double>(lo[0]), static_cast<double>(lo[1]), static_cast<double>(lo[2])});
  max = Json::array(
      {static_cast<double>(hi[0]), static_cast<double>(hi[1]), static_cast<double>(hi[2])});
}

void appendWord(std::string& to, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<char>(word >> shift));
}

// Adds one array of words to the binary chunk, with its buffer view and
// accessor in the JSON: floats as VEC3 with their bounds, indices as SCALAR.
// Returns the accessor's index.
template <typename Word>
int addAccessor(const std::vector<Word>& values, bool indices, std::string& bin, Json& gltf) {
  const std::size_t offset = bin.size();
  for (Word value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendWord(bin, bits);  // little-endian, as glTF's binary data
  }
  const int view = static_cast<int>(gltf["bufferViews"].size());
  gltf["bufferViews"].push_back({{"buffer", 0},
                                 {"byteOffset", offset},
                                 {"byteLength", bin.size() - offset},
                                 {"target", indices ? elementArrayBuffer : arrayBuffer}});
  const int index = static_cast<int>(gltf["accessors"].size());
  Json accessor = {{"bufferView", view},
                   {"componentType", indices ? unsignedInt : floatComponent},
                   {"count", indices ? values.size() : values.size() / 3},
                   {"type", indices ? "SCALAR" : "VEC3"}};
  if constexpr (std::is_same_v<Word, float>) bounds(values, accessor["min"], accessor["max"]);
  gltf["accessors"].push_back(accessor);
  return index;
}

// A matte, non-metallic material: the vertex colours show under any light
// (glTF's default material is fully metallic, dark without an environment).
// Both sides are drawn, as the viewer draws them.
Json material(const char* name) {
  return {{"name", name},
          {"pbrMetallicRoughness", {{"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}},
          {"doubleSided", true}};
}

Json primitive(const Part& part, int materialIndex, std::string& bin, Json& gltf) {
  const int position = addAccessor(part.positions, false, bin, gltf);
  const int colour = addAccessor(part.colours, false, bin, gltf);
  const int indices = addAccessor(part.indices, true, bin, gltf);
  return {{"attributes", {{"POSITION", position}, {"COLOR_0", colour}}},
          {"indices", indices},
          {"material", materialIndex}};
}

}  // namespace

// The asset's extras of a true-ratio model: metres per map unit in the model
// and on the ground, east-west, north-south and up, and the heights'
// exaggeration (model metres per metre of altitude over model metres per
// metre on the ground across).
Json scaleExtras(Placement at, const ModelProportions& p, float heightScale) {
  return {{"modelMetresPerMapUnit",
           {{"eastWest", static_cast<double>(at.east)},
            {"northSouth", static_cast<double>(at.north)},
            {"up", static_cast<double>(at.up)}}},
          {"groundMetresPerMapUnit",
           {{"eastWest", p.groundEastWest},
            {"northSouth", p.groundNorthSouth},
            {"up", altitudeMetresPerUnit / heightScale}}},
          {"verticalExaggeration", exaggerationNorthSouth(p, heightScale)}};
}

GlbFile glbFile(const CellMesh& mesh, MeshScales scales, float widthMetres,
                const ModelProportions& proportions, MeshColouring colouring) {
  Part land, sea;
  int64_t leftOut = 0, beyond = 0;
  const Placement at = placement(widthMetres, proportions);
  gatherParts(mesh, scales, colouring, at, land, sea, leftOut, beyond);

  Json gltf = {{"asset", {{"version", "2.0"}, {"generator", "relief-export"}}},
               {"scene", 0},
               {"scenes", {{{"nodes", {0}}}}},
               {"nodes", {{{"mesh", 0}, {"name", "relief map"}}}},
               {"materials", {material("land"), material("sea")}},
               {"bufferViews", Json::array()},
               {"accessors", Json::array()}};
  if (proportions.trueRatio) {
    gltf["asset"]["extras"] = scaleExtras(at, proportions, scales.heightScale);
  }
  std::string bin;
  Json primitives = {primitive(land, 0, bin, gltf), primitive(sea, 1, bin, gltf)};
  gltf["meshes"] = {{{"name", "relief map"}, {"primitives", primitives}}};
  gltf["buffers"] = {{{"byteLength", bin.size()}}};

  // Each chunk's length is a multiple of 4: the JSON padded with spaces, the
  // binary data (whole floats) already is.
  std::string json = gltf.dump();
  json.append((4 - json.size() % 4) % 4, ' ');
  const uint64_t length = 12 + 8 + json.size() + 8 + bin.size();
  if (length > UINT32_MAX) {
    throw std::runtime_error("the model takes " + std::to_string(length) +
                             " bytes, more than the 4 GiB a glb file can hold");
  }

  GlbFile file{{},
               static_cast<int64_t>(land.indices.size() / 3),
               static_cast<int64_t>(sea.indices.size() / 3),
               leftOut,
               beyond,
               static_cast<int64_t>(land.positions.size() / 3)};
  std::string& out = file.bytes;
  appendWord(out, glbMagic);
  appendWord(out, glbVersion);
  appendWord(out, static_cast<uint32_t>(length));
  appendWord(out, static_cast<uint32_t>(json.size()));
  appendWord(out, jsonChunkType);
  out += json;
  appendWord(out, static_cast<uint32_t>(bin.size()));
  appendWord(out, binChunkType);
  out += bin;
  return file;
}

glm::dvec3 placedPoint(const glm::dvec3& point, float widthMetres,
                       const ModelProportions& proportions) {
  const Placement at = placement(widthMetres, proportions);
  return {at.east * (point.x - 0.5), at.up * point.z, -(at.north * (point.y - 0.5))};
}

GlbFile writeGlb(const std::string& path, const CellMesh& mesh, MeshScales scales,
                 float widthMetres, const ModelProportions& proportions, MeshColouring colouring) {
  GlbFile file = glbFile(mesh, scales, widthMetres, proportions, colouring);
  const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
    out.write(file.bytes);
    return std::string();
  });
  if (!failure.empty()) throw std::runtime_error(failure);
  return file;
}
