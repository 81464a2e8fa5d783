#include "annotation/town_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <unordered_map>

namespace {

// A dot of `radius` pixels with a halo ring `halo` wide, as set text: its
// middle is the middle of its middle pixel.
SetText dotOf(double radius, double halo) {
  const int margin = static_cast<int>(std::ceil(radius + halo)) + 1;
  SetText dot;
  dot.width = dot.height = 2 * margin + 1;
  cv::Mat fill = cv::Mat::zeros(dot.height, dot.width, CV_8UC1), ring = fill.clone();
  // OpenCV puts integer coordinates at pixel middles; 4 bits of fraction.
  const int shift = 4, centre = margin << shift;
  cv::circle(fill, {centre, centre}, static_cast<int>(std::lround(radius * 16)), 255, cv::FILLED,
             cv::LINE_AA, shift);
  cv::circle(ring, {centre, centre}, static_cast<int>(std::lround((radius + halo) * 16)), 255,
             cv::FILLED, cv::LINE_AA, shift);
  dot.fill.assign(fill.datastart, fill.dataend);
  dot.halo.assign(ring.datastart, ring.dataend);
  return dot;
}

// Where a name of `name`'s size goes beside the dot whose middle pixel is
// (middleX, middleY): right, left, above or below, `gap` pixels from the
// middle and centred on it across that side, the first place within the
// picture that covers no box of `taken`; none when each covers one or lies
// off the picture (`inside`: some place lay within it).
std::optional<PixelBox> besideTheDot(int middleX, int middleY, int gap, const PixelBox& name,
                                     const std::vector<PixelBox>& taken, const PictureView& view,
                                     bool& inside) {
  const int besideTop = middleY - name.height / 2, aboveLeft = middleX - name.width / 2;
  const PixelBox places[4] = {
      {middleX + gap, besideTop, name.width, name.height},
      {middleX - gap - name.width + 1, besideTop, name.width, name.height},
      {aboveLeft, middleY - gap - name.height + 1, name.width, name.height},
      {aboveLeft, middleY + gap, name.width, name.height},
  };
  inside = false;
  for (const PixelBox& at : places) {
    if (!at.within(view.width(), view.height())) continue;
    inside = true;
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const PixelBox& t) { return t.overlaps(at); })) {
      return at;
    }
  }
  return std::nullopt;
}

Sprite moved(const Sprite& sprite, int left, int top) {
  Sprite at = sprite;
  at.box.left = left;
  at.box.top = top;
  return at;
}

// A site's two floats as one key.
uint64_t siteKey(float x, float y) {
  uint32_t bx, by;
  std::memcpy(&bx, &x, sizeof bx);
  std::memcpy(&by, &y, sizeof by);
  return static_cast<uint64_t>(bx) << 32 | by;
}

}  // namespace

std::vector<std::size_t> largestTowns(const std::vector<TownSite>& towns, std::size_t count) {
  std::vector<std::size_t> order(towns.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto larger = [&](std::size_t a, std::size_t b) {
    const TownSite &s = towns[a], &t = towns[b];
    if (s.population != t.population) return s.population > t.population;
    if (s.altitude != t.altitude) return s.altitude > t.altitude;
    return a < b;
  };
  count = std::min(count, order.size());
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                    larger);
  order.resize(count);
  return order;
}

std::vector<long> townCells(const CellMesh& mesh, const std::vector<TownSite>& towns) {
  // The mesh and the towns divide the same scaled floats by w: equal bits.
  std::unordered_map<uint64_t, long> cellAt;
  for (std::size_t c = 0; c < mesh.cells().size(); ++c) {
    cellAt.emplace(siteKey(mesh.cells()[c].x, mesh.cells()[c].y), static_cast<long>(c));
  }
  std::vector<long> cells;
  cells.reserve(towns.size());
  for (const TownSite& town : towns) {
    const auto found = cellAt.find(siteKey(town.x, town.y));
    cells.push_back(found == cellAt.end() ? -1 : found->second);
  }
  return cells;
}

Sprite townDot(LabelStyle style) {
  Sprite dot =
      textSprite(dotOf(style.pixels / 6, style.halo), labelInk, labelHalo, labelHaloOpacity);
  dot.box.left = dot.box.top = -(dot.box.width / 2);
  return dot;
}

LabelStyle labelStyle(int width, int height) {
  // A sixtieth of the picture's shorter side (26.7 pixels at 2560 x 1600), and
  // never smaller than a screen's small print.
  const double pixels = std::max(11.0, std::min(width, height) / 60.0);
  return {pixels, std::max(1.5, pixels / 8)};
}

TownLabels::TownLabels(const std::vector<TownSite>& towns, const std::vector<std::size_t>& order,
                       const CellMesh& mesh, const TextSetter& setter, LabelStyle style)
    : setter_(setter),
      style_(style),
      dotRadius_(style.pixels / 6),
      gap_(static_cast<int>(std::lround(dotRadius_))) {
  dot_ = townDot(style);
  const std::vector<long> cells = townCells(mesh, towns);
  for (const std::size_t i : order) {
    const TownSite& town = towns[i];
    labels_.push_back({town.name, town.x, town.y, town.height, cells[i], Name::notSet, {}});
  }
}

bool TownLabels::nameSet(Label& label) {
  if (label.state == Name::notSet) {
    SetText name;
    if (setter_.set(label.text, style_.pixels, style_.halo, name)) {
      label.name = textSprite(name, labelInk, labelHalo, labelHaloOpacity);
      label.state = Name::set;
    } else {
      label.state = Name::noFace;
      unset_.push_back(label.text);
    }
  }
  return label.state == Name::set;
}

bool TownLabels::inSight(const Label& label, const glm::dvec3& site, const PictureView& view,
                         const SightLines& sight, const glm::dvec2& pixel) const {
  // The frame draws nothing below the sea plane.
  if (site.z < 0) return false;
  // A depth test with the dot's tolerance: land that stands in front of the
  // town further than the dot's radius reaches at its distance hides it.
  // Nearer than that it is the town's own surroundings under the dot, such as
  // the hill beside a coastal town whose cell stands a pixel above the sea.
  const glm::dvec3 toEye = view.eye() - site;
  const double distance = glm::length(toEye);
  const glm::dvec3 aside = glm::normalize(view.directionThrough(pixel + glm::dvec2(dotRadius_, 0)));
  const double reach = distance * glm::length(aside + toEye / distance);
  if (reach < distance && sight.clear(view.eye(), site + toEye * (reach / distance))) return true;
  // A town at the foot of a slope that faces away, the rim of its valley in
  // front, still shows its cell beside its site: the rays through four
  // points half-way to the dot's rim.
  const double r = dotRadius_ / 2;
  const glm::dvec2 around[] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}};
  return label.cell >= 0 && std::any_of(std::begin(around), std::end(around), [&](auto offset) {
           return sight.firstHit(view.eye(), view.directionThrough(pixel + offset)).cell ==
                  label.cell;
         });
}

std::vector<Sprite> TownLabels::place(const PictureView& view, const SightLines& sight,
                                      float heightScale, const std::vector<PixelBox>& keepClear,
                                      LabelCounts& counts) {
  counts = {};
  std::vector<Sprite> sprites;
  std::vector<PixelBox> taken = keepClear;  // what a label must not cover
  for (Label& label : labels_) {
    // The site as the fans have it: its height times the scale in float. The
    // dot's middle pixel holds it.
    const glm::dvec3 site(label.x, label.y, heightScale * label.height);
    glm::dvec2 pixel;
    if (!view.pixelOf(site, pixel)) {
      ++counts.hidden;  // behind the eye
      continue;
    }
    const int middleX = static_cast<int>(std::floor(pixel.x));
    const int middleY = static_cast<int>(std::floor(pixel.y));
    const PixelBox dot{middleX + dot_.box.left, middleY + dot_.box.top, dot_.box.width,
                       dot_.box.height};
    if (!dot.within(view.width(), view.height())) {
      ++counts.offPicture;
      continue;
    }
    if (!inSight(label, site, view, sight, pixel)) {
      ++counts.hidden;
      continue;
    }
    const auto coversDot = [&](const PixelBox& t) { return t.overlaps(dot); };
    if (std::any_of(taken.begin(), taken.end(), coversDot)) {
      ++counts.covering;  // wherever its name goes: no need to set it
      continue;
    }
    if (!nameSet(label)) {
      ++counts.noGlyph;
      continue;
    }
    bool inside = false;
    const std::optional<PixelBox> chosen =
        besideTheDot(middleX, middleY, gap_, label.name.box, taken, view, inside);
    if (!chosen) {
      ++(inside ? counts.covering : counts.offPicture);
      continue;
    }
    taken.push_back(dot);
    taken.push_back(*chosen);
    sprites.push_back(moved(dot_, dot.left, dot.top));
    sprites.push_back(moved(label.name, chosen->left, chosen->top));
    ++counts.placed;
  }
  return sprites;
}
