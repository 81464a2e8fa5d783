// Guards the glTF binary files of the relief mesh: the container (header,
// chunk lengths and padding), the accessors (counts, exact bounds, indices in
// range), and the triangles of the file against the viewer's arrays: each
// one wholly inside the sea quad's square is in the file as it is there (the
// axis mapping, the centring and the scale, clamped colours, counter-clockwise
// seen from above), the cut ones cover what the arrays' do inside the square,
// nothing lies beyond it, and none is left out but those of zero area. Also
// the failures of writing.
#include "export/glb_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
#include "support/scene_test.h"
#include "support/scene_test_support.h"

namespace {

using Json = nlohmann::json;

struct Vec {
  float x, y, z;
};

// One primitive read back from the file: three floats a vertex of each
// attribute, three indices a triangle.
struct Primitive {
  std::vector<float> positions, colours;
  std::vector<uint32_t> indices;
  int material = -1;
};

struct ReadBack {
  Json gltf;
  Primitive land, sea;
};

uint32_t wordAt(const std::string& bytes, std::size_t at) {
  uint32_t word = 0;
  for (int k = 3; k >= 0; --k) word = word << 8 | static_cast<unsigned char>(bytes[at + k]);
  return word;
}

// The floats of one accessor, after checking its view, its type and that its
// min and max are exactly the bounds of its values.
void readAccessor(const Json& gltf, const std::string& bin, int index, std::vector<float>& to) {
  SCOPED_TRACE(testing::Message() << "accessor " << index);
  const Json& accessor = gltf["accessors"][index];
  const Json& view = gltf["bufferViews"][accessor["bufferView"].get<int>()];
  ASSERT_EQ(accessor["componentType"], 5126);
  ASSERT_EQ(accessor["type"], "VEC3");
  EXPECT_FALSE(accessor.contains("byteOffset"));
  EXPECT_EQ(view["buffer"], 0);
  EXPECT_EQ(view["target"], 34962);
  const std::size_t offset = view["byteOffset"], length = view["byteLength"];
  const std::size_t count = accessor["count"];
  ASSERT_GT(count, 0u);
  ASSERT_EQ(length, 12 * count);
  ASSERT_EQ(offset % 4, 0u);
  ASSERT_LE(offset + length, bin.size());
  to.resize(3 * count);
  std::memcpy(to.data(), bin.data() + offset, length);

  for (int k = 0; k < 3; ++k) {
    float lo = to[k], hi = to[k];
    for (std::size_t i = k; i < to.size(); i += 3) {
      lo = std::min(lo, to[i]);
      hi = std::max(hi, to[i]);
    }
    // Read as the JSON's double, the bound is the float itself.
    EXPECT_EQ(accessor["min"][k].get<double>(), static_cast<double>(lo)) << "component " << k;
    EXPECT_EQ(accessor["max"][k].get<double>(), static_cast<double>(hi)) << "component " << k;
  }
}

void readIndices(const Json& gltf, const std::string& bin, int index, std::vector<uint32_t>& to) {
  SCOPED_TRACE(testing::Message() << "indices accessor " << index);
  const Json& accessor = gltf["accessors"][index];
  const Json& view = gltf["bufferViews"][accessor["bufferView"].get<int>()];
  ASSERT_EQ(accessor["componentType"], 5125) << "unsigned int";
  ASSERT_EQ(accessor["type"], "SCALAR");
  EXPECT_EQ(view["target"], 34963);
  const std::size_t offset = view["byteOffset"], count = accessor["count"];
  ASSERT_EQ(view["byteLength"].get<std::size_t>(), 4 * count);
  ASSERT_LE(offset + 4 * count, bin.size());
  to.resize(count);
  std::memcpy(to.data(), bin.data() + offset, 4 * count);
}

void readPrimitive(const Json& gltf, const std::string& bin, const Json& primitive, Primitive& to) {
  const Json& attributes = primitive["attributes"];
  ASSERT_EQ(attributes.size(), 2u) << "positions and colours: a reader makes flat normals";
  ASSERT_NO_FATAL_FAILURE(readAccessor(gltf, bin, attributes["POSITION"], to.positions));
  ASSERT_NO_FATAL_FAILURE(readAccessor(gltf, bin, attributes["COLOR_0"], to.colours));
  ASSERT_NO_FATAL_FAILURE(readIndices(gltf, bin, primitive["indices"], to.indices));
  ASSERT_EQ(to.colours.size(), to.positions.size());
  ASSERT_EQ(to.indices.size() % 3, 0u) << "whole triangles";
  for (uint32_t i : to.indices) ASSERT_LT(3 * std::size_t(i), to.positions.size());
  EXPECT_EQ(primitive.value("mode", 4), 4) << "triangles";
  to.material = primitive["material"];
}

// Reads a .glb file back: a 12-byte header, a JSON chunk padded with spaces
// and a binary chunk, each of a length that is a multiple of 4, nothing after.
void readGlb(const std::string& bytes, ReadBack& file) {
  ASSERT_GE(bytes.size(), 28u);
  EXPECT_EQ(wordAt(bytes, 0), 0x46546C67u) << "magic glTF";
  EXPECT_EQ(wordAt(bytes, 4), 2u) << "version";
  ASSERT_EQ(wordAt(bytes, 8), bytes.size()) << "total length";

  const uint32_t jsonLength = wordAt(bytes, 12);
  EXPECT_EQ(wordAt(bytes, 16), 0x4E4F534Au) << "JSON chunk";
  ASSERT_EQ(jsonLength % 4, 0u);
  ASSERT_LE(20 + jsonLength + 8, bytes.size());
  const std::string json = bytes.substr(20, jsonLength);
  file.gltf = Json::parse(json);  // trailing spaces are white space
  EXPECT_EQ(json.find_last_not_of(' ') + 1 + 3 >= json.size(), true) << "at most 3 spaces";

  const std::size_t binAt = 20 + jsonLength;
  const uint32_t binLength = wordAt(bytes, binAt);
  EXPECT_EQ(wordAt(bytes, binAt + 4), 0x004E4942u) << "BIN chunk";
  ASSERT_EQ(binLength % 4, 0u);
  ASSERT_EQ(binAt + 8 + binLength, bytes.size()) << "nothing after the binary chunk";
  const std::string bin = bytes.substr(binAt + 8, binLength);
  const std::size_t bufferLength = file.gltf["buffers"][0]["byteLength"];
  EXPECT_EQ(file.gltf["buffers"].size(), 1u);
  EXPECT_LE(bufferLength, binLength);
  EXPECT_GT(bufferLength + 4, binLength) << "padding of 3 bytes at most";

  const Json& gltf = file.gltf;
  EXPECT_EQ(gltf["asset"]["version"], "2.0");
  ASSERT_EQ(gltf["meshes"].size(), 1u);
  const Json& primitives = gltf["meshes"][0]["primitives"];
  ASSERT_EQ(primitives.size(), 2u) << "land and sea";
  ASSERT_NO_FATAL_FAILURE(readPrimitive(gltf, bin, primitives[0], file.land));
  ASSERT_NO_FATAL_FAILURE(readPrimitive(gltf, bin, primitives[1], file.sea));
  ASSERT_EQ(gltf["materials"].size(), 2u);
  EXPECT_NE(file.land.material, file.sea.material) << "a material each";
  for (const Json& material : gltf["materials"]) {
    EXPECT_EQ(material["pbrMetallicRoughness"]["metallicFactor"], 0.0) << "not metal";
  }
  EXPECT_EQ(gltf["nodes"][0]["mesh"], 0);
  EXPECT_EQ(gltf["scenes"][gltf["scene"].get<int>()]["nodes"][0], 0);
}

Vec vertexOf(const std::vector<float>& values, std::size_t vertex) {
  return {values[3 * vertex], values[3 * vertex + 1], values[3 * vertex + 2]};
}
Vec vertexOf(const float* array, int64_t triangle, int corner) {
  const float* v = array + 9 * triangle + 3 * corner;
  return {v[0], v[1], v[2]};
}

// Map space to the file's: x - 0.5 to x, height to y, 0.5 - y to z, in metres.
Vec inFile(const Vec& p, float width) {
  return {width * (p.x - 0.5f), width * p.z, -(width * (p.y - 0.5f))};
}
float unitRange(float c) { return c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c; }
Vec colourInFile(const Vec& c) { return {unitRange(c.x), unitRange(c.y), unitRange(c.z)}; }

// Twice the area seen from above (+y), positive counter-clockwise, in double.
double fromAbove(const Vec& a, const Vec& b, const Vec& c) {
  return (double(b.z) - a.z) * (double(c.x) - a.x) - (double(b.x) - a.x) * (double(c.z) - a.z);
}

// The part of the polygon inside |x|, |z| <= half, and twice its area.
double areaInside(std::vector<std::array<double, 2>> poly, double half) {
  for (int side = 0; side < 4; ++side) {
    std::vector<std::array<double, 2>> out;
    auto f = [&](const std::array<double, 2>& p) {
      return half - (side % 2 ? -1 : 1) * p[side / 2];
    };
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto &a = poly[i], &b = poly[(i + 1) % poly.size()];
      if (f(a) >= 0) out.push_back(a);
      if ((f(a) > 0 && f(b) < 0) || (f(a) < 0 && f(b) > 0)) {
        const double t = f(a) / (f(a) - f(b));
        out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])});
      }
    }
    poly = out;
  }
  double area = 0;
  for (std::size_t i = 0; i + 2 < poly.size() + 0 && poly.size() >= 3; ++i) {
    const auto &a = poly[0], &b = poly[i + 1], &c = poly[i + 2];
    area += (b[1] - a[1]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[1] - a[1]);
  }
  return std::fabs(area);
}

// Whether the triangle's edges, in double from the floats, are parallel.
bool noArea(const Vec (&p)[3]) {
  const double e1[3] = {double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, double(p[1].z) - p[0].z};
  const double e2[3] = {double(p[2].x) - p[0].x, double(p[2].y) - p[0].y, double(p[2].z) - p[0].z};
  return e1[1] * e2[2] - e1[2] * e2[1] == 0 && e1[2] * e2[0] - e1[0] * e2[2] == 0 &&
         e1[0] * e2[1] - e1[1] * e2[0] == 0;
}

using Key = std::array<uint32_t, 9>;  // a triangle's three positions, bits, sorted by vertex

Key keyOf(const Vec (&p)[3]) {
  std::array<std::array<uint32_t, 3>, 3> v;
  for (int k = 0; k < 3; ++k) v[k] = {bitsOf(p[k].x), bitsOf(p[k].y), bitsOf(p[k].z)};
  std::sort(v.begin(), v.end());
  Key key;
  for (int k = 0; k < 9; ++k) key[k] = v[k / 3][k % 3];
  return key;
}

struct Counts {
  int64_t arrays;    // triangles in the viewer's arrays
  int64_t zeroArea;  // of them, land triangles inside the square of no area in the file
  int64_t beyond;    // of them, land triangles wholly beyond the sea quad's square
};

// Checks a file against the arrays it was made from. A land triangle of the
// arrays is left out when it has no area or lies wholly beyond the square;
// one wholly inside is in the file with its positions and colours (its
// corners turned to run counter-clockwise seen from above); the file's other
// triangles are the cut ones, which cover what the arrays' cut ones cover
// inside the square. Every file triangle runs counter-clockwise seen from
// above and lies within the square; the sea is the quad, welded.
Counts checkAgainstArrays(const GlbFile& file, float width) {
  ReadBack back;
  readGlb(file.bytes, back);
  if (testing::Test::HasFatalFailure()) return {};
  const double half = width;  // the sea quad is twice the map's width

  std::map<Key, std::array<Vec, 3>> inFileTriangles;  // key -> colours by sorted corner
  double fileArea = 0, cutArea = 0;
  for (std::size_t t = 0; t < back.land.indices.size(); t += 3) {
    Vec p[3], c[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = vertexOf(back.land.positions, back.land.indices[t + k]);
      c[k] = vertexOf(back.land.colours, back.land.indices[t + k]);
      EXPECT_LE(std::fabs(p[k].x), half);
      EXPECT_LE(std::fabs(p[k].z), half);
    }
    const double area = fromAbove(p[0], p[1], p[2]);
    // A sliver may round a hair the other way, as the viewer's own arrays do.
    EXPECT_GE(area, -1e-9 * half * half)
        << "file triangle " << t / 3 << " counter-clockwise seen from above";
    EXPECT_FALSE(noArea(p));
    fileArea += area;
    std::array<std::pair<std::array<uint32_t, 3>, Vec>, 3> byCorner;
    for (int k = 0; k < 3; ++k)
      byCorner[k] = {{bitsOf(p[k].x), bitsOf(p[k].y), bitsOf(p[k].z)}, c[k]};
    std::sort(byCorner.begin(), byCorner.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    inFileTriangles[keyOf(p)] = {byCorner[0].second, byCorner[1].second, byCorner[2].second};
  }

  const int64_t triangles = sss / 36;
  Counts counts{triangles, 0, 0};
  for (int64_t t = 0; t < triangles - 4; ++t) {
    SCOPED_TRACE(testing::Message() << "array triangle " << t);
    Vec p[3], c[3];
    bool inside = true;
    std::vector<std::array<double, 2>> poly;  // in the map, about its middle
    for (int v = 0; v < 3; ++v) {
      const Vec m = vertexOf(g_vertex_buffer_data, t, v);
      p[v] = inFile(m, width);
      c[v] = colourInFile(vertexOf(g_vertex_color_data, t, v));
      poly.push_back({double(m.x) - 0.5, double(m.y) - 0.5});
      inside = inside && std::fabs(poly.back()[0]) <= 1 && std::fabs(poly.back()[1]) <= 1;
    }
    if (inside && noArea(p)) {
      ++counts.zeroArea;
      continue;
    }
    const double area = areaInside(poly, 1.0) * double(width) * width;
    if (!inside) {
      counts.beyond += area == 0;
      cutArea += area;
      continue;
    }
    const auto found = inFileTriangles.find(keyOf(p));
    if (found == inFileTriangles.end()) {
      ADD_FAILURE() << "not in the file";
      return counts;
    }
    std::array<std::pair<std::array<uint32_t, 3>, Vec>, 3> byCorner;
    for (int k = 0; k < 3; ++k)
      byCorner[k] = {{bitsOf(p[k].x), bitsOf(p[k].y), bitsOf(p[k].z)}, c[k]};
    std::sort(byCorner.begin(), byCorner.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int k = 0; k < 3; ++k) {
      const Vec &want = byCorner[k].second, &got = found->second[k];
      EXPECT_TRUE(bitsOf(want.x) == bitsOf(got.x) && bitsOf(want.y) == bitsOf(got.y) &&
                  bitsOf(want.z) == bitsOf(got.z))
          << "colour of corner " << k;
    }
    fileArea -= fromAbove(p[0], p[2], p[1]);  // the file's turn of it
    inFileTriangles.erase(found);
    if (testing::Test::HasFailure()) return counts;
  }
  // What is left of the file's area is the cut triangles'.
  EXPECT_NEAR(fileArea, cutArea, 1e-6 * (cutArea + half * half));

  EXPECT_EQ(back.sea.positions.size(), 3u * 5) << "the middle and four corners";
  EXPECT_EQ(back.sea.indices.size(), 3u * 4);
  for (std::size_t t = 0; t < back.sea.indices.size(); t += 3) {
    Vec p[3];
    for (int k = 0; k < 3; ++k) p[k] = vertexOf(back.sea.positions, back.sea.indices[t + k]);
    EXPECT_GT(fromAbove(p[0], p[1], p[2]), 0.0) << "sea triangle " << t / 3;
  }
  EXPECT_EQ(file.landTriangles, static_cast<int64_t>(back.land.indices.size() / 3));
  EXPECT_EQ(file.landVertices, static_cast<int64_t>(back.land.positions.size() / 3));
  EXPECT_EQ(file.seaTriangles, 4);
  EXPECT_EQ(file.leftOut, counts.zeroArea);
  EXPECT_EQ(file.beyond, counts.beyond);
  return counts;
}

class GlbFileTest : public SceneTest {};

// The height of a corner whose cells' altitudes sum to 0.3.
const float flatHeight = static_cast<float>(0.3f / 3.0);

// Two square cells on flat land, their corners counter-clockwise, the second
// listing a corner twice (a zero-area triangle); every corner's altitudes sum
// to 0.3 and each site stands at that corners' height. The first site is a
// town of grey 3 (above white), the second of grey -0.5. The sea normals are
// left as garbage: the file does not read them.
void installTwoCells() {
  const cv::Point2f a(500.0f, 500.0f), b(200.0f, 200.0f);
  installCells({{{400, 400}, {600, 400}, {600, 600}, {400, 600}},
                {{100, 100}, {300, 100}, {300, 100}, {300, 300}, {100, 300}}},
               {a, b});
  std::memset(g_vertex_normal_data, 0xff, sss);
  altitudes[a] = flatHeight;
  altitudes[b] = flatHeight;
  for (const auto& cell : facets) {
    for (const cv::Point2f& corner : cell) altitudes[corner] = 0.3f;
  }
  infos2[a] = 3.0f;
  infos2[b] = -0.5f;
  takeCellMesh();
  updateRepr(1.0f, 1.0f);
}

TEST_F(GlbFileTest, TwoCellsAtSeveralWidthsMatchTheArrays) {
  installTwoCells();
  for (float width : {1.0f, 2.0f, 0.3f, 1234.5f}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    const Counts counts = checkAgainstArrays(glbFile(cellMesh(), {}, width), width);
    EXPECT_EQ(counts.arrays, 13);
    EXPECT_EQ(counts.zeroArea, 1) << "the twice-listed corner";
    EXPECT_EQ(counts.beyond, 0);
  }
}

// The axis mapping, the centring and the scale, on values worked out by
// hand: at a width of 2 m the first site (0.5, 0.5) at height h is at (0, 2h,
// 0), the sea quad spans -2..2 in x and z at y 0, and the colours are
// clamped: the first site white, the second black. Each cell's site and
// corners are one vertex each: 1 + 4 and 1 + 5 (a corner listed twice).
TEST_F(GlbFileTest, TwoCellsAtTwoMetresByHand) {
  installTwoCells();
  ReadBack back;
  readGlb(glbFile(cellMesh(), {}, 2.0f).bytes, back);
  ASSERT_FALSE(HasFatalFailure());
  const Json& accessors = back.gltf["accessors"];
  const Json& sea = back.gltf["meshes"][0]["primitives"][1]["attributes"];
  EXPECT_EQ(accessors[sea["POSITION"].get<int>()]["min"], Json::array({-2.0, 0.0, -2.0}));
  EXPECT_EQ(accessors[sea["POSITION"].get<int>()]["max"], Json::array({2.0, 0.0, 2.0}));

  const Vec site = vertexOf(back.land.positions, 0);
  EXPECT_EQ(site.x, 0.0f);
  EXPECT_EQ(site.y, 2.0f * flatHeight);
  EXPECT_EQ(site.z, 0.0f);
  EXPECT_EQ(vertexOf(back.land.colours, 0).x, 1.0f) << "grey 3 is white";
  EXPECT_EQ(vertexOf(back.land.colours, 5).x, 0.0f) << "grey -0.5 is black";
  EXPECT_EQ(back.land.positions.size(), 3u * 11);
  EXPECT_EQ(back.land.indices.size(), 3u * 8) << "9 triangles, one of zero area";
}

// A cell across the sea quad's rim is cut there: its part inside in the file,
// the rim's crossings on x = 1.5 exactly, the colour along an edge between its
// ends'; a cell wholly beyond is left out.
TEST_F(GlbFileTest, CellsAcrossAndBeyondTheRim) {
  const float s = w;  // map units
  installCells(
      {{{1.3f * s, 0.4f * s}, {1.7f * s, 0.4f * s}, {1.7f * s, 0.6f * s}, {1.3f * s, 0.6f * s}},
       {{1.8f * s, 0.4f * s}, {1.9f * s, 0.4f * s}, {1.9f * s, 0.6f * s}, {1.8f * s, 0.6f * s}}},
      {{1.5f * s, 0.5f * s}, {1.85f * s, 0.5f * s}});
  for (const auto& site : centers) altitudes[site] = 0.1f, infos2[site] = 0.5f;
  for (const auto& cell : facets) {
    for (const cv::Point2f& corner : cell) altitudes[corner] = 0.3f;
  }
  takeCellMesh();
  updateRepr(1.0f, 1.0f);
  const GlbFile file = glbFile(cellMesh(), {}, 1.0f);
  const Counts counts = checkAgainstArrays(file, 1.0f);
  EXPECT_EQ(counts.beyond, 5)
      << "the second cell, and the first's triangle beyond its site on the rim";
  ReadBack back;
  readGlb(file.bytes, back);
  const Json& land = back.gltf["meshes"][0]["primitives"][0]["attributes"];
  EXPECT_EQ(back.gltf["accessors"][land["POSITION"].get<int>()]["max"][0], 1.0);
}

// Every mesh the viewer shows: the shipped data, the fixtures, and raised
// relief and colours (greys far above 1), at the default and other widths.
TEST_F(GlbFileTest, RealDataMatchTheArrays) {
  struct Case {
    std::string folder;
    float heightScale, colorScale, width;
  };
  const Case cases[] = {
      {RELIEF_DATA, 1.0f, 1.0f, defaultWidthMetres},
      {RELIEF_DATA, 3.375f, 7.59375f, 0.25f},
      {RELIEF_DATA, 0.75f, 0.5625f, 3.7f},
      {std::string(RELIEF_FIXTURES) + "/alps", 1.0f, 1.0f, 1.0f},
      {std::string(RELIEF_FIXTURES) + "/towns-2000", 1.5f, 1.0f, 150.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.folder << " heights x" << c.heightScale << " greys x"
                                    << c.colorScale << " width " << c.width);
    resetSceneState();
    readDataIn(c.folder);
    updateRepr(c.heightScale, c.colorScale);
    const Counts counts =
        checkAgainstArrays(glbFile(cellMesh(), {c.heightScale, c.colorScale}, c.width), c.width);
    EXPECT_EQ(counts.arrays, sss / 36);
  }
}

// A width that takes a coordinate beyond the largest float is refused.
TEST_F(GlbFileTest, WidthThatOverflowsIsRefused) {
  installTwoCells();
  try {
    glbFile(cellMesh(), {100.0f, 1.0f}, 3e38f);  // heights of 10 at 3e38 m
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "a width of 3e+38 m makes coordinates of the model overflow single precision");
  }
}

bool isRegularFile(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

TEST_F(GlbFileTest, WrittenFileHoldsTheBytes) {
  installTwoCells();
  const std::string path = makeTempFolder() + "/map.glb";
  const GlbFile file = writeGlb(path, cellMesh(), {}, 1.0f);
  std::ifstream in(path, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, glbFile(cellMesh(), {}, 1.0f).bytes);
  EXPECT_EQ(written, file.bytes);
}

// Failures name the file and the system's reason; a device stays as it was.
TEST_F(GlbFileTest, WriteFailuresSayWhy) {
  installTwoCells();
  const std::string folder = makeTempFolder();
  struct Case {
    std::string path, message;
  };
  const Case cases[] = {
      {folder + "/none/map.glb",
       folder + "/none/map.glb: cannot be written: No such file or directory"},
      {folder, folder + ": cannot be written: Is a directory"},
      {"/dev/full", "/dev/full: cannot be written: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      writeGlb(c.path, cellMesh(), {}, 1.0f);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  struct stat status;
  ASSERT_EQ(::stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_FALSE(isRegularFile(folder + "/none/map.glb"));
}

}  // namespace
