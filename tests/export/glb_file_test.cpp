// Guards the glTF binary files of the relief mesh: the container (header,
// chunk lengths and padding), the accessors (counts, exact bounds), and every
// triangle of the file against the viewer's arrays: the axis mapping and the
// scale, unit normals, clamped colours, front faces on the normal's side, and
// no triangle left out but those of zero area. Also the failures of writing.
#include "export/glb_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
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

// One primitive read back from the file: three floats a vertex of each attribute.
struct Primitive {
  std::vector<float> positions, normals, colours;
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

void readPrimitive(const Json& gltf, const std::string& bin, const Json& primitive, Primitive& to) {
  const Json& attributes = primitive["attributes"];
  ASSERT_EQ(attributes.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(readAccessor(gltf, bin, attributes["POSITION"], to.positions));
  ASSERT_NO_FATAL_FAILURE(readAccessor(gltf, bin, attributes["NORMAL"], to.normals));
  ASSERT_NO_FATAL_FAILURE(readAccessor(gltf, bin, attributes["COLOR_0"], to.colours));
  ASSERT_EQ(to.normals.size(), to.positions.size());
  ASSERT_EQ(to.colours.size(), to.positions.size());
  ASSERT_EQ(to.positions.size() % 9, 0u) << "whole triangles";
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

bool same(const Vec& a, const Vec& b) {
  return bitsOf(a.x) == bitsOf(b.x) && bitsOf(a.y) == bitsOf(b.y) && bitsOf(a.z) == bitsOf(b.z);
}

// Map space to the file's: x to x, height to y, north to -z, in metres.
Vec inFile(const Vec& p, float width) { return {width * p.x, width * p.z, -(width * p.y)}; }
Vec directionInFile(const Vec& n) { return {n.x, n.z, -n.y}; }
float unitRange(float c) { return c < 0.0f ? 0.0f : c > 1.0f ? 1.0f : c; }
Vec colourInFile(const Vec& c) { return {unitRange(c.x), unitRange(c.y), unitRange(c.z)}; }

// The cross product of two edges of a triangle, in double precision.
void edgeCross(const Vec& a, const Vec& b, const Vec& c, double (&out)[3]) {
  const double e1[3] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y,
                        static_cast<double>(b.z) - a.z};
  const double e2[3] = {static_cast<double>(c.x) - a.x, static_cast<double>(c.y) - a.y,
                        static_cast<double>(c.z) - a.z};
  out[0] = e1[1] * e2[2] - e1[2] * e2[1];
  out[1] = e1[2] * e2[0] - e1[0] * e2[2];
  out[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

bool finiteNormal(const Vec& n) {
  return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
}

// Compares one triangle of the file with one of the arrays: the same three
// vertices, the first first, the other two in either order such that the
// triangle runs counter-clockwise around its normal; unit normals.
void expectTriangle(const Primitive& part, std::size_t index, const Vec (&position)[3],
                    const Vec (&normal)[3], const Vec (&colour)[3]) {
  SCOPED_TRACE(testing::Message() << "file triangle " << index);
  Vec p[3], n[3], c[3];
  for (int v = 0; v < 3; ++v) {
    p[v] = vertexOf(part.positions, 3 * index + v);
    n[v] = vertexOf(part.normals, 3 * index + v);
    c[v] = vertexOf(part.colours, 3 * index + v);
  }
  const bool swapped = !same(p[1], position[1]) || !same(p[2], position[2]);
  const int order[3] = {0, swapped ? 2 : 1, swapped ? 1 : 2};
  for (int v = 0; v < 3; ++v) {
    const int k = order[v];
    EXPECT_TRUE(same(p[v], position[k])) << "vertex " << v;
    EXPECT_TRUE(same(n[v], normal[k])) << "vertex " << v;
    EXPECT_TRUE(same(c[v], colour[k])) << "vertex " << v;
    const double length =
        std::sqrt(static_cast<double>(n[v].x) * n[v].x + static_cast<double>(n[v].y) * n[v].y +
                  static_cast<double>(n[v].z) * n[v].z);
    EXPECT_NEAR(length, 1.0, 1e-6) << "vertex " << v;
  }
  double cross[3];
  edgeCross(p[0], p[1], p[2], cross);
  EXPECT_GT(cross[0] * n[0].x + cross[1] * n[0].y + cross[2] * n[0].z, 0.0)
      << "counter-clockwise around the normal";
}

struct Counts {
  int64_t arrays;    // triangles in the viewer's arrays
  int64_t zeroArea;  // of them, land triangles with the NaN normal of zero area
};

// Checks a file against the arrays it was made from: the land triangles in the
// order of the arrays but for those of zero area, then the sea quad with the
// upward normal. A land triangle is left out exactly when its normal in the
// arrays is not finite, and each such triangle has no area.
Counts checkAgainstArrays(const GlbFile& file, float width) {
  ReadBack back;
  readGlb(file.bytes, back);
  if (testing::Test::HasFatalFailure()) return {};

  const int64_t triangles = sss / 36;
  Counts counts{triangles, 0};
  std::size_t landIndex = 0, seaIndex = 0;
  for (int64_t t = 0; t < triangles; ++t) {
    SCOPED_TRACE(testing::Message() << "array triangle " << t);
    const bool isSea = t >= triangles - 4;
    Vec mapPosition[3], p[3], n[3], c[3];
    bool finite = true;
    for (int v = 0; v < 3; ++v) {
      mapPosition[v] = vertexOf(g_vertex_buffer_data, t, v);
      p[v] = inFile(mapPosition[v], width);
      c[v] = colourInFile(vertexOf(g_vertex_color_data, t, v));
      const Vec normal = vertexOf(g_vertex_normal_data, t, v);
      n[v] = isSea ? Vec{0.0f, 1.0f, 0.0f} : directionInFile(normal);
      if (!isSea) finite = finite && finiteNormal(normal);
    }
    if (!finite) {
      double cross[3];
      edgeCross(mapPosition[0], mapPosition[1], mapPosition[2], cross);
      EXPECT_EQ(cross[0], 0.0);
      EXPECT_EQ(cross[1], 0.0);
      EXPECT_EQ(cross[2], 0.0);
      ++counts.zeroArea;
      continue;
    }
    Primitive& part = isSea ? back.sea : back.land;
    std::size_t& index = isSea ? seaIndex : landIndex;
    if (9 * (index + 1) > part.positions.size()) {
      ADD_FAILURE() << "the file has fewer triangles than the arrays draw";
      return counts;
    }
    expectTriangle(part, index++, p, n, c);
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "the rest of the triangles left unchecked";
      return counts;
    }
  }
  EXPECT_EQ(9 * landIndex, back.land.positions.size()) << "no land triangle but the arrays'";
  EXPECT_EQ(seaIndex, 4u);
  EXPECT_EQ(9 * seaIndex, back.sea.positions.size());
  EXPECT_EQ(file.landTriangles, static_cast<int64_t>(landIndex));
  EXPECT_EQ(file.seaTriangles, 4);
  EXPECT_EQ(file.leftOut, counts.zeroArea);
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
  }
}

// The axis mapping and the scale, on values worked out by hand: at a width of
// 2 m the first site (0.5, 0.5) at height h is at (1, 2h, -1), the sea quad
// spans x -1..3 and z -3..1 at y 0, the flat land's normals point up (+y),
// seen from above its triangles turn counter-clockwise as the map's corners
// do, and the colours are clamped: the first site white, the second black.
TEST_F(GlbFileTest, TwoCellsAtTwoMetresByHand) {
  installTwoCells();
  ReadBack back;
  readGlb(glbFile(cellMesh(), {}, 2.0f).bytes, back);
  ASSERT_FALSE(HasFatalFailure());
  const Json& accessors = back.gltf["accessors"];
  const Json& sea = back.gltf["meshes"][0]["primitives"][1]["attributes"];
  EXPECT_EQ(accessors[sea["POSITION"].get<int>()]["min"], Json::array({-1.0, 0.0, -3.0}));
  EXPECT_EQ(accessors[sea["POSITION"].get<int>()]["max"], Json::array({3.0, 0.0, 1.0}));
  const Json& land = back.gltf["meshes"][0]["primitives"][0]["attributes"];
  for (const char* bound : {"min", "max"}) {
    // The viewer's normalisation gives the up vector a length of 1 - 2^-24.
    const Json& up = accessors[land["NORMAL"].get<int>()][bound];
    EXPECT_EQ(up[0], 0.0);
    EXPECT_NEAR(up[1].get<double>(), 1.0, 1e-7);
    EXPECT_EQ(up[2], 0.0);
    EXPECT_EQ(accessors[sea["NORMAL"].get<int>()][bound], Json::array({0.0, 1.0, 0.0}));
  }

  // The arrays' first triangle is (site, corner 0, corner 3), clockwise seen
  // from above; the file's is (site, corner 3, corner 0): (0.4, 0.6) then (0.4, 0.4).
  const Vec site = vertexOf(back.land.positions, 0);
  EXPECT_EQ(site.x, 1.0f);
  EXPECT_EQ(site.y, 2.0f * flatHeight);
  EXPECT_EQ(site.z, -1.0f);
  const Vec second = vertexOf(back.land.positions, 1), third = vertexOf(back.land.positions, 2);
  EXPECT_EQ(second.x, 0.8f);
  EXPECT_EQ(second.y, 2.0f * flatHeight);
  EXPECT_EQ(second.z, -1.2f);
  EXPECT_EQ(third.x, 0.8f);
  EXPECT_EQ(third.z, -0.8f);
  EXPECT_EQ(vertexOf(back.land.colours, 0).x, 1.0f) << "grey 3 is white";
  EXPECT_EQ(vertexOf(back.land.colours, 3 * 4).x, 0.0f) << "grey -0.5 is black";
  EXPECT_EQ(back.land.positions.size(), 9u * 8) << "9 triangles, one of zero area";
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
    glbFile(cellMesh(), {}, 3e38f);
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
