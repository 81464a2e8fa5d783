#include "data/tessellation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "data/ordered_lookup.h"
#include "data/scene_state.h"

namespace {

// One block of `bytes` bytes for a vertex array, never released.
float* allocateArray(int64_t bytes, const char* name) {
  void* block = std::malloc(static_cast<std::size_t>(bytes));
  if (block == nullptr) {
    throw std::runtime_error(std::string("cannot allocate ") + std::to_string(bytes) +
                             " bytes for the " + name);
  }
  return static_cast<float*>(block);
}

// OpenCV's message ends with a line break (and may hold more): the start-up
// failure is one line, so breaks become spaces and trailing white space goes.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Each corner gathers the altitudes of the sites of all cells that list it;
// its first read creates its entry with 0.
void sumCornersOneByOne() {
  for (std::size_t i = 0; i < facets.size(); ++i) {
    for (std::size_t j = 0; j < facets[i].size(); ++j) {
      float& corner = altitudes[facets[i][j]];
      const float site = altitudes[centers[i]];
      corner = corner + site;  // single precision
      ++sss;
    }
  }
}

// The same sums with far fewer and far cheaper map lookups. Looked up one by
// one in cell order, the keys jump about the map, and each corner is looked up
// once per cell that lists it, its site once per corner. Here each distinct
// corner and each site is looked up once, in key order, so that consecutive
// lookups walk the same part of the tree; the sums are taken in cell order,
// as above, in a compact array that starts from each entry's value, and are
// stored back at the end. The map ends with the same entries and values.
// That holds while no two keys share an entry (a corner on a site, or 0 and
// -0), since then a sum would be read while it grows, and while no key is NaN;
// otherwise it returns false before touching the maps.
// A point and where it came from.
struct Key {
  cv::Point2f point;
  uint32_t index;
};

// An unsigned number that orders as the float does, -0 as 0 (no NaN here).
uint32_t orderedBits(float f) {
  if (f == 0.0f) f = 0.0f;
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return (u & 0x80000000u) != 0 ? ~u : (u | 0x80000000u);
}

// Sorts the keys into the maps' key order (x, then y), equivalent points next
// to each other: a radix sort, a byte at a time from the last, on x and y as
// one 64-bit number; bytes that all keys share take no pass.
void sortInKeyOrder(std::vector<Key>& keys) {
  struct Item {
    uint64_t order;
    Key key;
  };
  std::vector<Item> items(keys.size()), other(keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    items[k] = {(uint64_t{orderedBits(keys[k].point.x)} << 32) | orderedBits(keys[k].point.y),
                keys[k]};
  }
  for (int byte = 0; byte < 8; ++byte) {
    const int shift = 8 * byte;
    std::size_t count[257] = {};
    for (const Item& item : items) ++count[((item.order >> shift) & 0xff) + 1];
    if (count[((items.empty() ? 0 : items[0].order >> shift) & 0xff) + 1] == items.size()) continue;
    for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
    for (const Item& item : items) other[count[(item.order >> shift) & 0xff]++] = item;
    items.swap(other);
  }
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = items[k].key;
}

bool sumCornersInKeyOrder() {
  // The distinct corners by their bits, in order of first appearance, and the
  // index of each corner of each cell among them.
  std::size_t occurrences = 0;
  for (const std::vector<cv::Point2f>& cell : facets) occurrences += cell.size();
  if (occurrences >= UINT32_MAX / 2) return false;

  // Open addressing, at most 70 % full; the top bits of the hash pick the slot.
  constexpr uint64_t emptySlot = ~uint64_t{0};  // a NaN pair, never a key here
  struct Slot {
    uint64_t key;
    uint32_t index;
  };
  std::size_t capacity = 16;
  int shift = 60;
  while (capacity < occurrences / 2) capacity *= 2, --shift;  // about 2 / 3 of them are repeats
  std::vector<Slot> slots(capacity, Slot{emptySlot, 0});
  std::vector<cv::Point2f> distinct;
  std::vector<uint32_t> cornerIndex;
  cornerIndex.reserve(occurrences);

  auto bitsOf = [](const cv::Point2f& p) {
    uint32_t x, y;
    std::memcpy(&x, &p.x, 4);
    std::memcpy(&y, &p.y, 4);
    return (uint64_t{x} << 32) | y;
  };
  auto slotOf = [&](uint64_t key) {
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    while (slots[slot].key != key && slots[slot].key != emptySlot) {
      slot = (slot + 1) & (capacity - 1);
    }
    return slot;
  };
  for (const std::vector<cv::Point2f>& cell : facets) {
    for (const cv::Point2f& corner : cell) {
      if (std::isnan(corner.x) || std::isnan(corner.y)) return false;
      const uint64_t key = bitsOf(corner);
      std::size_t slot = slotOf(key);
      if (slots[slot].key == emptySlot) {
        if (10 * (distinct.size() + 1) > 7 * capacity) {
          std::vector<Slot> old(2 * capacity, Slot{emptySlot, 0});
          old.swap(slots);
          capacity *= 2;
          --shift;
          for (const Slot& moved : old) {
            if (moved.key != emptySlot) slots[slotOf(moved.key)] = moved;
          }
          slot = slotOf(key);
        }
        slots[slot] = {key, static_cast<uint32_t>(distinct.size())};
        distinct.push_back(corner);
      }
      cornerIndex.push_back(slots[slot].index);
    }
  }
  std::vector<Slot>().swap(slots);

  // Every distinct corner, then the site of every cell that has corners (the
  // cells without corners never read theirs), sorted in key order; the index
  // counts the distinct corners, then past them the sites.
  std::vector<Key> keys;
  keys.reserve(distinct.size() + facets.size());
  for (std::size_t k = 0; k < distinct.size(); ++k) {
    keys.push_back({distinct[k], static_cast<uint32_t>(k)});
  }
  std::vector<uint32_t> siteIndex(facets.size());
  for (std::size_t i = 0; i < facets.size(); ++i) {
    if (facets[i].empty()) continue;
    const cv::Point2f site = centers[i];
    if (std::isnan(site.x) || std::isnan(site.y)) return false;
    siteIndex[i] = static_cast<uint32_t>(keys.size());
    keys.push_back({site, static_cast<uint32_t>(keys.size())});
  }
  sortInKeyOrder(keys);
  for (std::size_t k = 1; k < keys.size(); ++k) {
    const bool shared = !(keys[k - 1].point < keys[k].point);  // sorted: equivalent
    const bool bothSites = keys[k - 1].index >= distinct.size() && keys[k].index >= distinct.size();
    if (shared && !bothSites) return false;  // two sites may share: sites are only read
  }

  // One inserting lookup per key, in key order.
  using Entry = std::pair<const cv::Point2f, float>;
  std::vector<Entry*> entries(keys.size());
  std::vector<float> values(keys.size());
  if (!keys.empty()) {
    auto next = altitudes.lower_bound(keys.front().point);
    for (const Key& key : keys) {
      Entry& entry = lookUpInOrder(altitudes, next, key.point);
      entries[key.index] = &entry;
      values[key.index] = entry.second;
    }
  }

  // The sums, in cell order.
  const uint32_t* index = cornerIndex.data();
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const std::size_t n = facets[i].size();
    if (n == 0) continue;
    const float site = values[siteIndex[i]];
    for (std::size_t j = 0; j < n; ++j, ++index) {
      values[*index] = values[*index] + site;  // single precision
    }
  }
  for (std::size_t k = 0; k < distinct.size(); ++k) entries[k]->second = values[k];
  sss += static_cast<int64_t>(occurrences);
  return true;
}

}  // namespace

void tessellateSites(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites) {
  try {
    for (const cv::Point2f& p : normSites) subdiv.insert(p);
    subdiv.getVoronoiFacetList(std::vector<int>(), facets, centers);
  } catch (const cv::Exception& e) {
    throw std::runtime_error("the Voronoi tessellation failed: " + oneLine(e.msg));
  }
  std::cout << "  facets&centers list: " << facets.size() << " % " << centers.size() << std::endl;
}

void sizeVertexArrays() {
  if (!sumCornersInKeyOrder()) sumCornersOneByOne();

  // One triangle of 36 bytes per corner, and the four triangles of the sea quad.
  sss = sss * 36 + 144;
  std::cout << "allocate arrays  => " << sss << std::endl;

  g_vertex_buffer_data = allocateArray(sss, "positions");
  g_vertex_color_data = allocateArray(sss, "colours");
  g_vertex_normal_data = allocateArray(sss, "normals");

  // The mesh builder never writes the sea quad's normals (the last four
  // triangles): they point up.
  float* seaNormals = g_vertex_normal_data + (sss / 4 - 36);
  for (int v = 0; v < 12; ++v) {
    seaNormals[3 * v + 0] = 0.0f;
    seaNormals[3 * v + 1] = 0.0f;
    seaNormals[3 * v + 2] = 1.0f;
  }
}

void buildTessellation(cv::Subdiv2D& subdiv, const std::vector<cv::Point2f>& normSites) {
  tessellateSites(subdiv, normSites);
  sizeVertexArrays();
}
