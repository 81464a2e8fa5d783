#include "mesh/relief_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/ordered_lookup.h"
#include "data/scene_state.h"

namespace {

// The sea quad: four triangles at height 0 around the centre of the map,
// covering (-0.5, -0.5) to (1.5, 1.5), each as (x, y) of its three vertices.
constexpr float seaQuad[4][6] = {
    {0.5f, 0.5f, 1.5f, -0.5f, 1.5f, 1.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, 1.5f, -0.5f, -0.5f, -0.5f},
    {0.5f, 0.5f, -0.5f, 1.5f, 1.5f, 1.5f},
};
constexpr float seaCentreBlue = 0.7f;  // blue of each sea triangle's first vertex
constexpr float seaRimBlue = 0.1f;     // blue of its other two

void putVertex(float* at, const glm::vec3& v) {
  at[0] = v.x;
  at[1] = v.y;
  at[2] = v.z;
}

// A corner's height: the float product, then one third of it through double.
float cornerHeight(float heightScale, float cornerSum) {
  return static_cast<float>(static_cast<double>(heightScale * cornerSum) / 3.0);
}

// One light tint channel from a draw of 0..255: 0.5 + (r / 256) / 2, exact in float.
float tintChannel(int draw) {
  const float channel = static_cast<float>(static_cast<double>(draw) / 256.0);
  return static_cast<float>(0.5 + static_cast<double>(channel) / 2.0);
}

// ---------------------------------------------------------------------------
// A held arrow key rebuilds the mesh in every frame, and nothing but the two
// scales changes between rebuilds: the tessellation, the map entries and the
// tints stay as start-up left them. So the first rebuild, which does every
// map lookup (and so adds the 0.0 entries), also notes what the next ones
// need: the map entries that the cells read (entries of a std::map never
// move), which entry each site and each corner of each cell reads, and the
// tint of each cell. A later rebuild first reads the value of every noted
// entry once, in the order the entries lie in memory (so a value changed in
// between is still seen, and the reads stream instead of jumping about the
// map's nodes), then builds the triangles from that compact copy, reading
// the notes of the cells in order. It checks, as it goes, that the scene
// state is still the one noted: the same array sizes and blocks, the same
// numbers of map entries, cells and corners, in every noted entry its key,
// and every site and corner of every cell where the notes have it. Anything
// else sends it back to the full rebuild.

using Entry = std::pair<const cv::Point2f, float>;

struct CellNote {
  cv::Point2f site;
  uint32_t height;   // the slot of the site's entry in `altitudes`
  uint32_t colour;   // the slot of the site's entry in `infos2`
  uint32_t corners;  // the cell's corner count
  float red, green;  // the cell's tint
};

struct EntryNote {
  const Entry* entry;
  cv::Point2f key;  // the entry's key when noted
  uint32_t slot;    // where the rebuild puts its value
};

struct CornerNote {
  cv::Point2f corner;
  uint32_t slot;  // of the corner's entry in `altitudes`
};

struct Notes {
  bool ready = false;    // taken, and for the scene state below
  bool nanKeys = false;  // a site or corner is NaN: every rebuild is a full one
  // The scene state they were taken from.
  std::size_t siteCount = 0;
  std::size_t heightEntries = 0;  // entries of `altitudes` after the rebuild
  std::size_t colourEntries = 0;  // entries of `infos2` after the rebuild
  int64_t bytes = 0;
  const float* positions = nullptr;
  const float* colours = nullptr;
  const float* normals = nullptr;
  std::vector<CellNote> cells;      // one per cell, in order
  std::vector<CornerNote> corners;  // every corner of every cell, in order
  std::vector<EntryNote> entries;   // the entries read, in memory order
  std::vector<float> values;        // their values by slot, read at the start of each rebuild
};

Notes notes;

// Gives the entries read by the cells their slots. `reads` holds the entry
// of every reading in the order a rebuild reads them: for each cell with
// corners, its site's two, then its corners'. Slots follow the first reading
// of each entry, so that a rebuild reads the compact values nearly in order;
// the entries are kept in memory order, each with its slot. False when there
// are more readings than slots can count.
bool numberEntries(std::vector<const Entry*>& reads) {
  if (reads.size() >= UINT32_MAX) return false;
  const std::size_t readCount = reads.size();
  std::vector<std::pair<const Entry*, uint32_t>> byEntry(readCount);
  for (std::size_t k = 0; k < readCount; ++k) byEntry[k] = {reads[k], static_cast<uint32_t>(k)};
  std::vector<const Entry*>().swap(reads);  // start-up's memory peaks in this call
  std::sort(byEntry.begin(), byEntry.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return std::less<const Entry*>()(a.first, b.first);
    return a.second < b.second;
  });
  // Each entry's first reading, entries in memory order.
  std::size_t entryCount = 0;
  for (std::size_t k = 0; k < byEntry.size(); ++k) {
    if (k == 0 || byEntry[k].first != byEntry[k - 1].first) ++entryCount;
  }
  notes.entries.reserve(entryCount);
  std::vector<std::pair<uint32_t, uint32_t>> firstReads;  // (first reading, entry)
  firstReads.reserve(entryCount);
  for (std::size_t k = 0; k < byEntry.size(); ++k) {
    if (k > 0 && byEntry[k].first == byEntry[k - 1].first) continue;
    firstReads.push_back({byEntry[k].second, static_cast<uint32_t>(firstReads.size())});
    notes.entries.push_back({byEntry[k].first, byEntry[k].first->first, 0});
  }
  std::sort(firstReads.begin(), firstReads.end());
  for (std::size_t slot = 0; slot < firstReads.size(); ++slot) {
    notes.entries[firstReads[slot].second].slot = static_cast<uint32_t>(slot);
  }
  std::vector<uint32_t> slotOf(readCount);
  for (std::size_t k = 0, entry = 0; k < byEntry.size(); ++k) {
    if (k > 0 && byEntry[k].first != byEntry[k - 1].first) ++entry;
    slotOf[byEntry[k].second] = notes.entries[entry].slot;
  }
  notes.values.resize(notes.entries.size());

  std::size_t k = 0;
  const CornerNote* end = notes.corners.data() + notes.corners.size();
  CornerNote* corner = notes.corners.data();
  for (CellNote& cell : notes.cells) {
    if (cell.corners == 0) continue;
    cell.height = slotOf[k++];
    cell.colour = slotOf[k++];
    for (uint32_t j = 0; j < cell.corners && corner != end; ++j) (corner++)->slot = slotOf[k++];
  }
  return true;
}

bool sameKey(const cv::Point2f& a, const cv::Point2f& b) { return a.x == b.x && a.y == b.y; }
bool hasNan(const cv::Point2f& p) { return std::isnan(p.x) || std::isnan(p.y); }
bool isNan(float value) { return value != value; }

void putTriangle(int64_t t, const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                 float grey, const glm::vec3& tint) {
  // The triangle runs clockwise seen from above when the corners run
  // counter-clockwise, so the negated cross product points up.
  const glm::vec3 normal = -glm::normalize(glm::cross(p1 - p0, p2 - p0));
  float* position = g_vertex_buffer_data + 9 * t;
  float* colour = g_vertex_color_data + 9 * t;
  float* normals = g_vertex_normal_data + 9 * t;
  putVertex(position + 0, p0);
  putVertex(position + 3, p1);
  putVertex(position + 6, p2);
  putVertex(colour + 0, glm::vec3(grey));
  putVertex(colour + 3, tint);
  putVertex(colour + 6, tint);
  putVertex(normals + 0, normal);
  putVertex(normals + 3, normal);
  putVertex(normals + 6, normal);
}

// The tint of cell i, the same on every call: the generator seeded with the
// cell's index, two draws.
glm::vec3 cellTint(std::size_t i) {
  std::srand(static_cast<unsigned int>(i));
  const int r1 = std::rand() % 256;
  const int r2 = std::rand() % 256;
  return glm::vec3(tintChannel(r1), tintChannel(r2), tintChannel(0));
}

// Empties the notes, ready for `cornerCount` corners.
void startNotes(std::size_t cornerCount) {
  notes.ready = false;
  notes.cells.clear();
  notes.corners.clear();
  notes.entries.clear();
  notes.cells.reserve(facets.size());
  notes.corners.reserve(cornerCount);
}

// Notes the scene state that the notes were taken from.
void noteScene() {
  notes.siteCount = centers.size();
  notes.heightEntries = altitudes.size();
  notes.colourEntries = infos2.size();
  notes.bytes = sss;
  notes.positions = g_vertex_buffer_data;
  notes.colours = g_vertex_color_data;
  notes.normals = g_vertex_normal_data;
}

// The rebuild as every call did it before notes were kept: per triangle the
// four inserting lookups, per cell the generator seeded with its index. It
// takes the notes on the way; a NaN key (whose lookups may land on different
// entries from one lookup to the next) makes every rebuild a full one.
// Returns the number of triangles written.
int64_t fullRebuild(float heightScale, float colorScale, bool takeNotes) {
  bool usable = true;
  std::vector<const Entry*> reads;  // the entries read, in the order of a rebuild from notes
  if (takeNotes) {
    std::size_t cornerCount = 0;
    for (const std::vector<cv::Point2f>& cell : facets) cornerCount += cell.size();
    startNotes(cornerCount);
    reads.reserve(2 * facets.size() + cornerCount);
  }

  int64_t t = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const cv::Point2f site = centers[i];
    const glm::vec3 tint = cellTint(i);
    const std::vector<cv::Point2f>& corners = facets[i];
    const std::size_t n = corners.size();
    if (takeNotes) {
      notes.cells.push_back({site, 0, 0, static_cast<uint32_t>(n), tint.x, tint.y});
      if (n > UINT32_MAX || hasNan(site)) usable = false;
    }

    for (std::size_t j = 0; j < n; ++j, ++t) {
      const cv::Point2f u = corners[j];
      const cv::Point2f v = corners[(j + n - 1) % n];  // the corner before u, cyclic

      // The inserting lookups (operator[] is try_emplace(key).first->second).
      const Entry& siteHeight = *altitudes.try_emplace(site).first;
      const Entry& uSum = *altitudes.try_emplace(u).first;
      const Entry& vSum = *altitudes.try_emplace(v).first;
      const Entry& siteColour = *infos2.try_emplace(site).first;
      const glm::vec3 p0(site.x / w, site.y / w, heightScale * siteHeight.second);
      const glm::vec3 p1(u.x / w, u.y / w, cornerHeight(heightScale, uSum.second));
      const glm::vec3 p2(v.x / w, v.y / w, cornerHeight(heightScale, vSum.second));
      const float grey = colorScale * siteColour.second;
      putTriangle(t, p0, p1, p2, grey, tint);

      if (!takeNotes) continue;
      if (j == 0) {
        reads.push_back(&siteHeight);
        reads.push_back(&siteColour);
      }
      reads.push_back(&uSum);
      notes.corners.push_back({u, 0});
      if (hasNan(u)) usable = false;
    }
  }
  if (!takeNotes) return t;

  notes.nanKeys = !usable;
  notes.ready = !usable || numberEntries(reads);
  noteScene();
  return t;
}

// Takes the notes without a rebuild, doing the first call's inserting
// lookups in key order rather than four per triangle: sorted, consecutive
// lookups walk the same part of each map. Every site of a cell with corners
// and every corner is looked up, as by the rebuild one triangle at a time, so
// the maps gain the same entries; keys that name one entry (0 and -0) come in
// the order of their first lookup there, so the entry is made under the same
// key. False, having done nothing, when a key is NaN.
bool takeNotesInKeyOrder() {
  struct Reading {
    cv::Point2f key;
    uint64_t firstLookup;  // its place among the lookups of the rebuild by triangles
    uint32_t index;        // its place in the order of a rebuild from notes
  };
  std::vector<Reading> heights, colours;
  std::size_t cornerCount = 0;
  for (const std::vector<cv::Point2f>& cell : facets) cornerCount += cell.size();
  if (2 * facets.size() + cornerCount >= UINT32_MAX) return false;
  heights.reserve(facets.size() + cornerCount);
  colours.reserve(facets.size());
  uint64_t lookup = 0;  // four per triangle: site height, corner u, corner v, site colour
  uint32_t index = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::vector<cv::Point2f>& corners = facets[i];
    const std::size_t n = corners.size();
    if (n == 0) continue;
    if (hasNan(centers[i])) return false;
    heights.push_back({centers[i], lookup, index++});
    colours.push_back({centers[i], lookup + 3, index++});
    for (std::size_t k = 0; k < n; ++k) {
      if (hasNan(corners[k])) return false;
      // The last corner is first looked up as the third vertex of triangle 0.
      const uint64_t first = n > 1 && k == n - 1 ? lookup + 2 : lookup + 4 * k + 1;
      heights.push_back({corners[k], first, index++});
    }
    lookup += 4 * n;
  }

  std::vector<const Entry*> reads(index);
  auto lookUp = [&](std::vector<Reading>& readings, std::map<cv::Point2f, float>& map) {
    if (readings.empty()) return;
    std::sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
      if (a.key < b.key) return true;
      if (b.key < a.key) return false;
      return a.firstLookup < b.firstLookup;
    });
    auto next = map.lower_bound(readings.front().key);
    for (const Reading& r : readings) reads[r.index] = &lookUpInOrder(map, next, r.key);
    std::vector<Reading>().swap(readings);
  };
  lookUp(heights, altitudes);
  lookUp(colours, infos2);

  notes.nanKeys = false;
  startNotes(cornerCount);
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const glm::vec3 tint = cellTint(i);
    const std::size_t n = facets[i].size();
    notes.cells.push_back({centers[i], 0, 0, static_cast<uint32_t>(n), tint.x, tint.y});
    for (const cv::Point2f& corner : facets[i]) notes.corners.push_back({corner, 0});
  }
  notes.ready = numberEntries(reads);
  noteScene();
  return true;
}

bool notesMatchScene() {
  return notes.ready && notes.cells.size() == facets.size() && notes.siteCount == centers.size() &&
         notes.heightEntries == altitudes.size() && notes.colourEntries == infos2.size() &&
         notes.bytes == sss && notes.positions == g_vertex_buffer_data &&
         notes.colours == g_vertex_color_data && notes.normals == g_vertex_normal_data;
}

// A cell's triangles one at a time, from the notes. False if the entry noted
// for a corner is not the one of the corner that the cell lists now.
bool cellByTriangles(int64_t t, const std::vector<cv::Point2f>& corners, const CornerNote* noted,
                     float heightScale, const glm::vec3& p0, float grey, const glm::vec3& tint) {
  const std::size_t n = corners.size();
  for (std::size_t j = 0; j < n; ++j) {
    if (!sameKey(noted[j].corner, corners[j])) return false;
  }
  for (std::size_t j = 0; j < n; ++j, ++t) {
    const std::size_t before = (j + n - 1) % n;
    const cv::Point2f u = corners[j];
    const cv::Point2f v = corners[before];
    const glm::vec3 p1(u.x / w, u.y / w, cornerHeight(heightScale, notes.values[noted[j].slot]));
    const glm::vec3 p2(v.x / w, v.y / w,
                       cornerHeight(heightScale, notes.values[noted[before].slot]));
    putTriangle(t, p0, p1, p2, grey, tint);
  }
  return true;
}

#if defined(__SSE2__)
// Cells of at most this many corners go four triangles at a time; larger
// ones (none in a Voronoi tessellation of towns) one at a time.
constexpr std::size_t laneCorners = 60;

// One cell's corner vertices, one array per coordinate: entry 0 is the last
// corner and entries 1 to n the corners in order, so triangle j has its
// second vertex at j + 1 and its third at j. The padding keeps the lanes
// past the last triangle defined.
struct CellCorners {
  alignas(16) float x[laneCorners + 8];
  alignas(16) float y[laneCorners + 8];
  alignas(16) float z[laneCorners + 8];
};

// The cell's triangles four at a time, with the arithmetic of glm (the same
// operations in the same order, each exactly rounded, lane by lane), then
// written nine floats a triangle in three overlapping four-float stores.
bool cellFourWide(int64_t t, const std::vector<cv::Point2f>& corners, const CornerNote* noted,
                  float heightScale, const glm::vec3& p0, float grey, const glm::vec3& tint,
                  CellCorners& c) {
  const std::size_t n = corners.size();
  const float* xy = reinterpret_cast<const float*>(corners.data());  // x, y of each corner
  const __m128 side = _mm_set1_ps(w);
  std::size_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const __m128 a = _mm_loadu_ps(xy + 2 * j);      // x y of corners j and j + 1
    const __m128 b = _mm_loadu_ps(xy + 2 * j + 4);  // x y of corners j + 2 and j + 3
    _mm_storeu_ps(c.x + j + 1, _mm_div_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), side));
    _mm_storeu_ps(c.y + j + 1, _mm_div_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)), side));
  }
  for (; j < n; ++j) {
    c.x[j + 1] = corners[j].x / w;
    c.y[j + 1] = corners[j].y / w;
  }
  bool same = true;  // gathered without a branch per corner
  for (j = 0; j < n; ++j) {
    same &= sameKey(noted[j].corner, corners[j]);
    c.z[j + 1] = cornerHeight(heightScale, notes.values[noted[j].slot]);
  }
  if (!same) return false;
  c.x[0] = c.x[n];
  c.y[0] = c.y[n];
  c.z[0] = c.z[n];

  const __m128 ax = _mm_set1_ps(p0.x), ay = _mm_set1_ps(p0.y), az = _mm_set1_ps(p0.z);
  const __m128 apex = _mm_setr_ps(p0.x, p0.y, p0.z, 0.0f);
  // Colours of a triangle, floats 0-3, 3-6 and 5-8: grey apex, tinted base.
  const __m128 colour0 = _mm_setr_ps(grey, grey, grey, tint.x);
  const __m128 colour3 = _mm_setr_ps(tint.x, tint.y, tint.z, tint.x);
  const __m128 colour5 = _mm_setr_ps(tint.z, tint.x, tint.y, tint.z);
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 one = _mm_set1_ps(1.0f);

  for (j = 0; j < n; j += 4) {
    const __m128 ux = _mm_loadu_ps(c.x + j + 1), uy = _mm_loadu_ps(c.y + j + 1),
                 uz = _mm_loadu_ps(c.z + j + 1);
    const __m128 vx = _mm_loadu_ps(c.x + j), vy = _mm_loadu_ps(c.y + j), vz = _mm_loadu_ps(c.z + j);
    // e1 = p1 - p0, e2 = p2 - p0; cross(e1, e2); normalize: times 1 / sqrt(dot).
    const __m128 e1x = _mm_sub_ps(ux, ax), e1y = _mm_sub_ps(uy, ay), e1z = _mm_sub_ps(uz, az);
    const __m128 e2x = _mm_sub_ps(vx, ax), e2y = _mm_sub_ps(vy, ay), e2z = _mm_sub_ps(vz, az);
    const __m128 cx = _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e2y, e1z));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e2z, e1x));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e2x, e1y));
    const __m128 dot =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, cx), _mm_mul_ps(cy, cy)), _mm_mul_ps(cz, cz));
    const __m128 inverse = _mm_div_ps(one, _mm_sqrt_ps(dot));
    __m128 nx = _mm_xor_ps(_mm_mul_ps(cx, inverse), sign);
    __m128 ny = _mm_xor_ps(_mm_mul_ps(cy, inverse), sign);
    __m128 nz = _mm_xor_ps(_mm_mul_ps(cz, inverse), sign);

    // Lane k of each transposed set: triangle j + k's position floats 3-6
    // (u, then x of v) and 5-8 (z of u, then v), and its normal, x y z x.
    __m128 base0 = ux, base1 = uy, base2 = uz, base3 = vx;
    _MM_TRANSPOSE4_PS(base0, base1, base2, base3);
    __m128 tail0 = uz, tail1 = vx, tail2 = vy, tail3 = vz;
    _MM_TRANSPOSE4_PS(tail0, tail1, tail2, tail3);
    __m128 nx2 = nx;
    _MM_TRANSPOSE4_PS(nx, ny, nz, nx2);
    const __m128 bases[4] = {base0, base1, base2, base3};
    const __m128 tails[4] = {tail0, tail1, tail2, tail3};
    const __m128 normals[4] = {nx, ny, nz, nx2};

    const std::size_t lanes = n - j < 4 ? n - j : 4;
    for (std::size_t k = 0; k < lanes; ++k) {
      const int64_t at = 9 * (t + static_cast<int64_t>(j + k));
      float* position = g_vertex_buffer_data + at;
      _mm_storeu_ps(position, apex);
      _mm_storeu_ps(position + 3, bases[k]);
      _mm_storeu_ps(position + 5, tails[k]);
      float* colour = g_vertex_color_data + at;
      _mm_storeu_ps(colour, colour0);
      _mm_storeu_ps(colour + 3, colour3);
      _mm_storeu_ps(colour + 5, colour5);
      float* normal = g_vertex_normal_data + at;
      _mm_storeu_ps(normal, normals[k]);
      _mm_storeu_ps(normal + 3, normals[k]);
      _mm_storeu_ps(normal + 5, _mm_shuffle_ps(normals[k], normals[k], _MM_SHUFFLE(2, 1, 0, 2)));
    }
  }
  return true;
}
#endif

// What a rebuild from the notes gives when it cannot finish; it has then
// written only into the arrays.
constexpr int64_t sceneChanged = -1;  // the scene state is not the noted one
constexpr int64_t nanToCompute = -2;  // a NaN scale, key or value

// The rebuild from the notes. Returns the number of triangles written, or one
// of the two above. Where two different NaNs meet in one operation, the
// result is the NaN of the operand that the compiler happened to put first,
// so calls with a NaN to compute take the full rebuild, whose expressions are
// those every call used to run.
int64_t notedRebuild(float heightScale, float colorScale) {
  if (!notesMatchScene()) return sceneChanged;
  if (notes.nanKeys || isNan(heightScale) || isNan(colorScale)) return nanToCompute;
#if defined(__SSE2__)
  CellCorners cellCorners;
  std::memset(&cellCorners, 0, sizeof cellCorners);
#endif

  // Every noted entry's value, once, in memory order.
  float* values = notes.values.data();
  const EntryNote* first = notes.entries.data();
  const std::size_t entryCount = notes.entries.size();
  bool same = true, numbers = true;  // gathered without a branch per entry
  for (std::size_t k = 0; k < entryCount; ++k) {
    const EntryNote& noted = first[k];
    const Entry& entry = *noted.entry;
    same &= sameKey(entry.first, noted.key);
    numbers &= !isNan(entry.second);
    values[noted.slot] = entry.second;
  }
  if (!same) return sceneChanged;
  if (!numbers) return nanToCompute;

  int64_t t = 0;
  const CornerNote* noted = notes.corners.data();
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const CellNote& note = notes.cells[i];
    const std::vector<cv::Point2f>& corners = facets[i];
    const std::size_t n = corners.size();
    if (n != note.corners) return sceneChanged;
    if (n == 0) continue;

    const cv::Point2f site = centers[i];
    if (!sameKey(note.site, site)) return sceneChanged;
    const glm::vec3 p0(site.x / w, site.y / w, heightScale * notes.values[note.height]);
    const float grey = colorScale * notes.values[note.colour];
    const glm::vec3 tint(note.red, note.green, tintChannel(0));

#if defined(__SSE2__)
    const bool written =
        n <= laneCorners ? cellFourWide(t, corners, noted, heightScale, p0, grey, tint, cellCorners)
                         : cellByTriangles(t, corners, noted, heightScale, p0, grey, tint);
#else
    const bool written = cellByTriangles(t, corners, noted, heightScale, p0, grey, tint);
#endif
    if (!written) return sceneChanged;
    t += static_cast<int64_t>(n);
    noted += n;
  }

  // The full rebuild leaves the generator seeded with the last cell's index
  // and two values drawn; so does this one.
  if (!facets.empty()) {
    std::srand(static_cast<unsigned int>(facets.size() - 1));
    std::rand();
    std::rand();
  }
  return t;
}

}  // namespace

void updateRepr(float heightScale, float colorScale) {
  int64_t t = notedRebuild(heightScale, colorScale);
  if (t == sceneChanged) {
    // New notes: in key order, or with NaN keys one triangle at a time.
    t = takeNotesInKeyOrder() ? notedRebuild(heightScale, colorScale)
                              : fullRebuild(heightScale, colorScale, true);
  }
  if (t < 0) t = fullRebuild(heightScale, colorScale, false);

  // The sea quad; its normals were set once when the arrays were allocated.
  for (int k = 0; k < 4; ++k, ++t) {
    float* position = g_vertex_buffer_data + 9 * t;
    float* colour = g_vertex_color_data + 9 * t;
    for (int v = 0; v < 3; ++v) {
      putVertex(position + 3 * v, glm::vec3(seaQuad[k][2 * v], seaQuad[k][2 * v + 1], 0.0f));
      putVertex(colour + 3 * v, glm::vec3(0.0f, 0.0f, v == 0 ? seaCentreBlue : seaRimBlue));
    }
  }
}

void forgetMeshNotes() { notes.ready = false; }
