#include "mesh/colour_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// A stop of a ramp: the colour at a share of the ramp's length.
struct Stop {
  float at;
  glm::vec3 colour;
};

// Hypsometric tints, as relief maps have them, the stops at shares of the
// land ramp's top: lowland green, a yellow-green plain, tan hills, brown
// mountains turning to grey rock, white at the top.
constexpr Stop landStops[] = {
    {0.00f, {0.27f, 0.52f, 0.30f}}, {0.08f, {0.45f, 0.65f, 0.36f}}, {0.25f, {0.79f, 0.78f, 0.50f}},
    {0.45f, {0.77f, 0.61f, 0.39f}}, {0.68f, {0.58f, 0.42f, 0.30f}}, {0.86f, {0.70f, 0.65f, 0.61f}},
    {1.00f, {1.00f, 1.00f, 1.00f}},
};

// The sea's blue by depth: light at the sea plane, dark at the lowest height.
constexpr Stop seaStops[] = {{0.0f, {0.55f, 0.75f, 0.90f}}, {1.0f, {0.05f, 0.15f, 0.40f}}};

// The colour at t in [0, 1] between the stops, linear between two of them.
template <std::size_t N>
glm::vec3 between(const Stop (&stops)[N], float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  std::size_t k = 1;
  while (k + 1 < N && stops[k].at < t) ++k;
  const Stop& a = stops[k - 1];
  const Stop& b = stops[k];
  return glm::mix(a.colour, b.colour, (t - a.at) / (b.at - a.at));
}

// OpenCV's cividis colour map, every eighth of its 256 colours from its dark
// blue to its yellow: 33 stops. Its 8-bit colours dip in lightness by a
// hundredth of a unit of L* here and there between neighbours; the stops
// eight apart rise all the way, and so does the line between two of them.
constexpr int cividisStride = 8;
constexpr int cividisStops = 256 / cividisStride + 1;

std::array<glm::vec3, cividisStops> cividisTable() {
  cv::Mat ramp(1, 256, CV_8UC1), colours;
  for (int k = 0; k < 256; ++k) ramp.at<uint8_t>(0, k) = static_cast<uint8_t>(k);
  cv::applyColorMap(ramp, colours, cv::COLORMAP_CIVIDIS);
  std::array<glm::vec3, cividisStops> table;
  for (int k = 0; k < cividisStops; ++k) {
    const cv::Vec3b bgr = colours.at<cv::Vec3b>(0, std::min(k * cividisStride, 255));
    table[k] = glm::vec3(bgr[2], bgr[1], bgr[0]) / 255.0f;
  }
  return table;
}

glm::vec3 cividis(float t) {
  static const std::array<glm::vec3, cividisStops> table = cividisTable();
  const float at = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(cividisStops - 1);
  const int k = std::min(static_cast<int>(at), cividisStops - 2);
  return glm::mix(table[k], table[k + 1], at - static_cast<float>(k));
}

// The share of the towns above the sea that stand below the land ramp's top.
constexpr double topShare = 0.995;

}  // namespace

const char* schemeName(ColourScheme scheme) {
  switch (scheme) {
    case ColourScheme::terrain:
      return "terrain";
    case ColourScheme::cividis:
      return "cividis";
    case ColourScheme::population:
      break;
  }
  return "population";
}

bool schemeNamed(const std::string& name, ColourScheme& scheme) {
  for (ColourScheme s : colourSchemes) {
    if (name == schemeName(s)) {
      scheme = s;
      return true;
    }
  }
  return false;
}

ColourScheme nextScheme(ColourScheme scheme) {
  constexpr std::size_t count = std::size(colourSchemes);
  for (std::size_t k = 0; k < count; ++k) {
    if (colourSchemes[k] == scheme) return colourSchemes[(k + 1) % count];
  }
  return colourSchemes[0];
}

HeightRange heightRange(const CellMesh& mesh) {
  std::vector<float> land;
  float bottom = 0.0f;
  for (const MeshCell& cell : mesh.cells()) {
    if (cell.height > 0.0f) land.push_back(cell.height);
    bottom = std::min(bottom, cell.height);
  }
  for (const MeshCorner& corner : mesh.corners()) {
    bottom = std::min(bottom, cornerHeight(1.0f, corner.sum));
  }
  // Without land the ramp spans the 2000 m of a mountain range.
  float top = 0.1f;
  if (!land.empty()) {
    const auto at = land.begin() + static_cast<std::ptrdiff_t>(topShare * (land.size() - 1));
    std::nth_element(land.begin(), at, land.end());
    top = *at;
  }
  return {top, bottom};
}

glm::vec3 rampColour(ColourScheme scheme, HeightRange range, float height) {
  // Most towns stand low: on a square-root scale the lowlands take a third
  // of the ramp, and the land stands apart from the dark sea.
  if (scheme == ColourScheme::cividis)
    return cividis(std::sqrt(std::max(height, 0.0f) / range.top));
  if (height < 0.0f) {
    return range.bottom < 0.0f ? between(seaStops, height / range.bottom) : seaStops[0].colour;
  }
  return between(landStops, height / range.top);
}

HeightColours::HeightColours(const CellMesh& mesh, MeshColouring colouring)
    : scheme_(colouring.scheme), tint_(colouring.tint), range_(heightRange(mesh)) {
  cornerRamp_.reserve(mesh.corners().size());
  for (const MeshCorner& corner : mesh.corners()) {
    const glm::vec3 ramp = rampColour(scheme_, range_, cornerHeight(1.0f, corner.sum));
    cornerRamp_.push_back(Four{ramp.r, ramp.g, ramp.b, 0.0f});
  }
}
