#include "export/glb_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "io/output_file.h"

namespace {

using Json = nlohmann::ordered_json;

// GLB container: a 12-byte header, then chunks of a length, a type and data
// padded to 4 bytes.
constexpr uint32_t glbMagic = 0x46546C67;  // "glTF"
constexpr uint32_t glbVersion = 2;
constexpr uint32_t jsonChunkType = 0x4E4F534A;  // "JSON"
constexpr uint32_t binChunkType = 0x004E4942;   // "BIN\0"

constexpr int floatComponent = 5126;  // accessor.componentType FLOAT
constexpr int arrayBuffer = 34962;    // bufferView.target ARRAY_BUFFER

struct Vec {
  float x, y, z;
};

// One primitive's vertices: three floats each of position, normal and colour.
struct Part {
  std::vector<float> positions, normals, colours;
};

// Map space (x east, y north, z up, the unit square) to glTF's Y-up space in
// metres: x stays x, the height becomes y, north becomes -z.
Vec placed(const glm::vec3& p, float widthMetres) {
  return {widthMetres * p.x, widthMetres * p.z, -(widthMetres * p.y)};
}
Vec turned(const glm::vec3& n) { return {n.x, n.z, -n.y}; }

// The renderer takes vertex colours as they come within 0..1; a site's grey
// above 1 (a large town, or a raised colour scale) is as white as 1.
Vec clamped(const glm::vec3& c) {
  auto unit = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
  return {unit(c.x), unit(c.y), unit(c.z)};
}

bool isFinite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

void push(std::vector<float>& to, const Vec& v) {
  to.push_back(v.x);
  to.push_back(v.y);
  to.push_back(v.z);
}

// Appends a triangle. glTF's front faces run counter-clockwise around their
// normal, while a cell fan's triangles run clockwise around theirs, and two of
// the sea's four clockwise seen from above: the second and third vertices
// trade places when the triangle turns clockwise around its first normal.
void addTriangle(Part& part, const Vec (&p)[3], const Vec (&n)[3], const Vec (&c)[3]) {
  const double ax = static_cast<double>(p[1].x) - p[0].x, ay = static_cast<double>(p[1].y) - p[0].y,
               az = static_cast<double>(p[1].z) - p[0].z;
  const double bx = static_cast<double>(p[2].x) - p[0].x, by = static_cast<double>(p[2].y) - p[0].y,
               bz = static_cast<double>(p[2].z) - p[0].z;
  const double turn =
      (ay * bz - az * by) * n[0].x + (az * bx - ax * bz) * n[0].y + (ax * by - ay * bx) * n[0].z;
  const int order[3] = {0, turn < 0 ? 2 : 1, turn < 0 ? 1 : 2};
  for (int k : order) {
    push(part.positions, p[k]);
    push(part.normals, n[k]);
    push(part.colours, c[k]);
  }
}

// Places a triangle in glTF's space and adds it to `part`.
void addPlaced(Part& part, const Triangle& position, const Vec& normal, const Triangle& colour,
               float widthMetres) {
  Vec p[3], n[3], c[3];
  for (int v = 0; v < 3; ++v) {
    p[v] = placed(position.corner[v], widthMetres);
    n[v] = normal;
    c[v] = clamped(colour.corner[v]);
    if (!std::isfinite(p[v].x) || !std::isfinite(p[v].y) || !std::isfinite(p[v].z)) {
      std::ostringstream message;
      message << "a width of " << widthMetres
              << " m makes coordinates of the model overflow single precision";
      throw std::runtime_error(message.str());
    }
  }
  addTriangle(part, p, n, c);
}

// The cell fans as the land, the sea quad as the sea, in glTF's space.
void gatherParts(const CellMesh& mesh, MeshScales scales, float widthMetres, Part& land, Part& sea,
                 int64_t& leftOut) {
  leftOut = 0;
  forEachFanTriangle(
      mesh, scales,
      [&](Four site, Four corner, Four previous, Four n, float grey, const glm::vec3& tint) {
        const glm::vec3 normal = vec3Of(n);
        if (!isFinite(normal)) {
          ++leftOut;
          return;
        }
        addPlaced(land, {{vec3Of(site), vec3Of(corner), vec3Of(previous)}}, turned(normal),
                  {{glm::vec3(grey), tint, tint}}, widthMetres);
      });
  const Vec up{0.0f, 1.0f, 0.0f};
  for (int k = 0; k < seaTriangles; ++k) {
    addPlaced(sea, CellMesh::sea.positions[k], up, CellMesh::sea.colours[k], widthMetres);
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

// Adds one attribute: its floats to the binary chunk, a buffer view and an
// accessor to the JSON. Returns the accessor's index.
int addAttribute(const std::vector<float>& values, std::string& bin, Json& gltf) {
  const std::size_t offset = bin.size();
  for (float value : values) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    appendWord(bin, bits);  // little-endian, as glTF's binary data
  }
  const int view = static_cast<int>(gltf["bufferViews"].size());
  gltf["bufferViews"].push_back({{"buffer", 0},
                                 {"byteOffset", offset},
                                 {"byteLength", bin.size() - offset},
                                 {"target", arrayBuffer}});
  const int index = static_cast<int>(gltf["accessors"].size());
  Json accessor = {{"bufferView", view},
                   {"componentType", floatComponent},
                   {"count", values.size() / 3},
                   {"type", "VEC3"}};
  bounds(values, accessor["min"], accessor["max"]);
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
  const int position = addAttribute(part.positions, bin, gltf);
  const int normal = addAttribute(part.normals, bin, gltf);
  const int colour = addAttribute(part.colours, bin, gltf);
  return {{"attributes", {{"POSITION", position}, {"NORMAL", normal}, {"COLOR_0", colour}}},
          {"material", materialIndex}};
}

}  // namespace

GlbFile glbFile(const CellMesh& mesh, MeshScales scales, float widthMetres) {
  Part land, sea;
  int64_t leftOut = 0;
  gatherParts(mesh, scales, widthMetres, land, sea, leftOut);

  Json gltf = {{"asset", {{"version", "2.0"}, {"generator", "relief-export"}}},
               {"scene", 0},
               {"scenes", {{{"nodes", {0}}}}},
               {"nodes", {{{"mesh", 0}, {"name", "relief map"}}}},
               {"materials", {material("land"), material("sea")}},
               {"bufferViews", Json::array()},
               {"accessors", Json::array()}};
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
               static_cast<int64_t>(land.positions.size() / 9),
               static_cast<int64_t>(sea.positions.size() / 9),
               leftOut};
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

GlbFile writeGlb(const std::string& path, const CellMesh& mesh, MeshScales scales,
                 float widthMetres) {
  GlbFile file = glbFile(mesh, scales, widthMetres);
  const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
    out.write(file.bytes);
    return std::string();
  });
  if (!failure.empty()) throw std::runtime_error(failure);
  return file;
}
