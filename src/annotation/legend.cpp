/*
 * Computes where a map legend's panels go and what their scale bar, north arrow and colour key
 * say. The Legend constructor draws the title and key once and measures the map panel; layOut then
 * picks places by counting land cells in a LandMask filled beforehand. Until layOut has run, each
 * panel counts as left out, so boxes and sprites come back empty. For each picture, sprites
 * redraws the map panel for that view, while summary derives the same bar and north from the same
 * mapScale and barLength calls.
 */
#include "annotation/legend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "annotation/panel.h"
#include "data/raw_sites.h"
#include "io/message_text.h"
#include "mesh/colour_scheme.h"
#include "mesh/visible_land.h"

namespace {

constexpr int maskCell = 8;  // pixels a side of the land mask's cells

// Where a panel may stand: a corner or the middle of a side, each panel
// with its own order of preference among them for ties.
enum Anchor {
  // The order is load-bearing: placedAt uses these values as indexes into its across and down
  // tables, so a change here must be matched there.
  topLeft,
  topMiddle,
  topRight,
  middleLeft,
  middleRight,
  bottomLeft,
  bottomMiddle,
  bottomRight
};

// Splits an anchor into a column and a row: bottomMiddle is 6, so across gives 1 (centred) and
// down gives 2 (bottom). A panel larger than the picture yields a box that sticks out; layOut
// rejects it afterwards.
PixelBox placedAt(Anchor anchor, int width, int height, int pictureWidth, int pictureHeight,
                  int margin) {
  const int left[3] = {margin, (pictureWidth - width) / 2, pictureWidth - margin - width};
  const int top[3] = {margin, (pictureHeight - height) / 2, pictureHeight - margin - height};
  static constexpr int across[8] = {0, 1, 2, 0, 2, 0, 1, 2}, down[8] = {0, 0, 0, 1, 1, 2, 2, 2};
  return {left[across[anchor]], top[down[anchor]], width, height};
}

}  // namespace

// Takes the power of ten at or below the value, then the largest of its multiples by 5, 2 and 1
// that fits: 730 has power 100 and gives 500; 0.3 has power 0.1 and gives 0.2.
double roundDown(double most) {
  const double power = std::pow(10.0, std::floor(std::log10(most)));
  for (const double step : {5.0, 2.0, 1.0}) {
    if (step * power <= most) return step * power;
  }
  // Reached when rounding in log10 or pow puts the power a hair above the value.
  return power;
}

// Zero and fractions take the stream path, where the default format drops trailing zeros, so they
// read "0" and "0.5".
std::string legendNumber(double value) {
  if (value >= 1 && std::abs(value - std::round(value)) < 1e-9) {
    return groupedDigits(std::lround(value));
  }
  std::ostringstream text;
  text.precision(2);
  text << value;
  return text.str();
}

MapScale mapScale(const PictureView& view, const ModelProportions& shape) {
  // A kilometre east and one north of the map's middle on the sea plane.
  const glm::dvec3 middle(0.5, 0.5, 0.0);
  // From here on, east and north hold pixels per kilometre once the middle is subtracted. If a
  // point cannot be projected, the zero scale returned makes barLength give an empty bar.
  glm::dvec2 m, east, north;
  if (!view.pixelOf(middle, m) ||
      !view.pixelOf(middle + glm::dvec3(1000 / shape.groundEastWest, 0, 0), east) ||
      !view.pixelOf(middle + glm::dvec3(0, 1000 / shape.groundNorthSouth, 0), north)) {
    return {0, 0};
  }
  east -= m;
  north -= m;
  // The metre of ground (a east, b north) that the picture shows along a
  // row: a east.y + b north.y = 0.
  const glm::dvec2 ground = glm::normalize(glm::dvec2(north.y, -east.y));
  // The sign of the ground direction is arbitrary, hence the absolute value. With east (200, 0)
  // and north (0, -150), ground is (-1, 0), the row shows 200 pixels per kilometre, and the result
  // is 0.2 pixels per metre with north at 0. Rows grow downwards, so north.y is negated for the
  // angle.
  const double alongRow = std::abs(ground.x * east.x + ground.y * north.x);
  return {alongRow / 1000, std::atan2(north.x, -north.y)};
}

BarLength barLength(const MapScale& scale, double most, bool miles) {
  const double unitMetres = miles ? 1609.344 : 1000.0;
  const double perUnit = scale.pixelsPerMetre * unitMetres;
  // Written as a negated comparison so that a NaN scale also ends here, before the division.
  if (!(perUnit > 0)) return {0, miles ? "mi" : "km", 0};
  // At 0.2 pixels per metre a kilometre takes 200 pixels; with 243 allowed, 1.215 rounds down to 1
  // km, drawn 200 pixels long.
  const double length = roundDown(most / perUnit);
  return {length, miles ? "mi" : "km", length * perUnit};
}

// Sizes are rounded up so that a partial cell at the right or bottom edge is kept: 1001 pixels
// need 126 columns. The size of land_ relies on columns_ and rows_ being declared before it.
LandMask::LandMask(int width, int height)
    : columns_((width + maskCell - 1) / maskCell),
      rows_((height + maskCell - 1) / maskCell),
      land_(static_cast<std::size_t>(columns_) * rows_, 0) {}

void LandMask::add(const PictureView& view, const CellMesh& mesh, MeshScales scales) {
  // The matrix wraps land_'s own storage, so filling it writes the mask directly. Nothing is
  // cleared, so successive calls gather the land of several views.
  cv::Mat mask(rows_, columns_, CV_8UC1, land_.data());
  std::vector<cv::Point> points;
  forEachVisibleLandPolygon(mesh, scales, [&](const glm::dvec3* corners, int count) {
    points.clear();
    for (int k = 0; k < count; ++k) {
      glm::dvec2 pixel;
      // One corner that cannot be projected drops the whole polygon.
      if (!view.pixelOf(corners[k], pixel)) return;
      // 4 bits of fraction; OpenCV's integer coordinates are cell middles.
      points.emplace_back(static_cast<int>(std::lround((pixel.x / maskCell - 0.5) * 16)),
                          static_cast<int>(std::lround((pixel.y / maskCell - 0.5) * 16)));
    }
    // The shift of 4 matches the factor 16 above: pixel 20 becomes 32, the middle of cell 2.
    // Filling with 1 lets landIn count cells by summing, and overlapping polygons still count
    // once.
    cv::fillConvexPoly(mask, points.data(), count, cv::Scalar(1), cv::LINE_8, 4);
  });
}

long LandMask::landIn(const PixelBox& box) const {
  long land = 0;
  // Ranges are clamped to the grid, so a box outside it counts 0. The end is exclusive: left 20
  // and right 100 cover columns 2 to 12.
  const int x0 = std::max(0, box.left / maskCell),
            x1 = std::min(columns_, box.right() / maskCell + 1);
  const int y0 = std::max(0, box.top / maskCell), y1 = std::min(rows_, box.bottom() / maskCell + 1);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) land += land_[static_cast<std::size_t>(y) * columns_ + x];
  }
  return land;
}

Legend::Legend(LegendContent content, const TextSetter& setter, LabelStyle style, int width,
               int height)
    : content_(std::move(content)),
      setter_(setter),
      style_(style),
      width_(width),
      height_(height),
      maxBar_(std::round(std::min(0.22 * width, 10 * legendPixels()))) {
  // The panels' sizes, from what they hold; where they go comes later. The
  // map's panel keeps its size whatever the view: its bar has room for the
  // longest.
  titleSprite_ = titlePanel();
  keySprite_ = keyPanel();
  title_ = {titleSprite_.box.width, titleSprite_.box.height};
  key_ = {keySprite_.box.width, keySprite_.box.height};
  // Only the size of this drawing is kept, so a default camera will do. mapPanel reads maxBar_,
  // which must be set by then.
  const Sprite map = mapPanel(PictureView(Camera(), content_.shape, 1.0f, width, height));
  map_ = {map.box.width, map.box.height};
}

std::string exaggerationText(const ModelProportions& shape, float heightScale) {
  const auto times = [](double e) {
    // Whole numbers from 10 up, tenths below: 71.4 reads 71 and 6.26 reads 6.3.
    return "\u00d7" + legendNumber(e >= 10 ? std::round(e) : std::round(e * 10) / 10);
  };
  if (shape.trueRatio) {
    return "vertical exaggeration " + times(exaggerationNorthSouth(shape, heightScale));
  }
  return "vertical exaggeration " + times(exaggerationEastWest(shape, heightScale)) +
         " east-west, " + times(exaggerationNorthSouth(shape, heightScale)) + " north-south";
}

namespace {

Rgb rgbOf(const glm::vec3& c) {
  const auto byte = [](float v) {
    // Clamping first keeps the rounded value within 0 to 255, so the cast cannot wrap.
    return static_cast<uint8_t>(std::lround(255 * std::clamp(v, 0.0f, 1.0f)));
  };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

}  // namespace

ColourKey colourKey(const LegendContent& content) {
  const ColourScheme scheme = content.colouring.scheme;
  const HeightRange heights = content.heights;
  ColourKey key;
  key.heading = byHeight(scheme) ? "altitude (m)" : "inhabitants";
  // What the ramp spans, and where a value stands on it (0 to 1): cividis
  // runs on the square root of the altitude.
  const double top = byHeight(scheme) ? heights.top * altitudeMetresPerUnit
                                      : content.fullGrey / content.colorScale;
  const bool rooted = scheme == ColourScheme::cividis;
  // Captures by value, since the function is returned in the key and may outlive the content.
  key.colour = [scheme, heights, rooted](double t) {
    if (scheme == ColourScheme::population) {
      const uint8_t grey = static_cast<uint8_t>(std::lround(255 * t));
      return Rgb{grey, grey, grey};
    }
    // Inverse of the square root used for the ticks: halfway along a rooted ramp stands a quarter
    // of the top altitude.
    const double share = rooted ? t * t : t;
    return rgbOf(rampColour(scheme, heights, static_cast<float>(share * heights.top)));
  };
  key.sea = scheme == ColourScheme::terrain;
  key.seaColour = rgbOf(rampColour(scheme, heights, -1e-6f));
  // The ticks: from 0 every round step of at most half the span, or on
  // cividis's square-root scale at the round values below a quarter of the
  // top and the top, which stand near the middle and the end.
  std::vector<double> values;
  // A top of zero or less leaves the key without ticks and avoids dividing by it below.
  if (top > 0 && rooted) {
    values = {0, roundDown(top / 4), roundDown(top)};
  } else if (top > 0) {
    const double step = roundDown(top / 2);
    // The slack keeps a last tick that falls on the top despite rounding in the sum. A top of 4500
    // has step 2000 and ticks 0, 2000 and 4000.
    for (double value = 0; value <= top * (1 + 1e-9); value += step) values.push_back(value);
  }
  for (const double value : values) {
    key.ticks.push_back({rooted ? std::sqrt(value / top) : value / top, legendNumber(value)});
  }
  return key;
}

void Legend::layOut(const LandMask& land) {
  const int margin = static_cast<int>(std::lround(std::min(width_, height_) * 0.02));
  // Panels are placed greedily in this order, so an earlier one takes its best spot and later ones
  // must avoid it.
  const std::array<std::pair<Placed*, std::array<Anchor, 8>>, 3> panels = {{
      {&title_,
       {topLeft, topMiddle, topRight, bottomLeft, bottomMiddle, bottomRight, middleLeft,
        middleRight}},
      {&map_,
       {bottomLeft, bottomRight, topLeft, topRight, bottomMiddle, topMiddle, middleLeft,
        middleRight}},
      {&key_,
       {bottomRight, topRight, bottomLeft, topLeft, middleRight, middleLeft, bottomMiddle,
        topMiddle}},
  }};
  std::vector<PixelBox> taken;
  for (const auto& [panel, anchors] : panels) {
    // Forgets any earlier layout, so a panel that no longer fits is marked as left out.
    panel->left = panel->top = -1;
    long least = -1;
    for (const Anchor anchor : anchors) {
      const PixelBox box = placedAt(anchor, panel->width, panel->height, width_, height_, margin);
      if (!box.within(width_, height_)) continue;
      if (std::any_of(taken.begin(), taken.end(),
                      [&](const PixelBox& t) { return t.overlaps(box); }))
        continue;
      const long covered = land.landIn(box);
      // The strict comparison lets the earlier anchor in the panel's list win a tie.
      if (least < 0 || covered < least) {
        least = covered;
        panel->left = box.left;
        panel->top = box.top;
      }
    }
    if (panel->left >= 0) taken.push_back({panel->left, panel->top, panel->width, panel->height});
  }
}

std::vector<PixelBox> Legend::boxes() const {
  std::vector<PixelBox> boxes;
  for (const Placed* p : {&title_, &map_, &key_}) {
    if (p->left >= 0) boxes.push_back({p->left, p->top, p->width, p->height});
  }
  return boxes;
}

std::vector<Sprite> Legend::sprites(const PictureView& view) const {
  std::vector<Sprite> sprites;
  // Takes the sprite by value, so positioning it leaves the stored title and key sprites
  // unchanged.
  const auto put = [&](const Placed& p, Sprite s) {
    if (p.left < 0) return;
    s.box.left = p.left;
    s.box.top = p.top;
    sprites.push_back(std::move(s));
  };
  put(title_, titleSprite_);
  put(map_, mapPanel(view));
  put(key_, keySprite_);
  return sprites;
}

std::string Legend::summary(const PictureView& view) const {
  const MapScale scale = mapScale(view, content_.shape);
  const BarLength bar = barLength(scale, maxBar_, content_.miles);
  std::ostringstream said;
  said.precision(4);
  said << "legend: " << quoted(content_.title) << "; scale bar " << legendNumber(bar.length) << ' '
       << bar.unit << " in " << bar.pixels << " pixels; north "
       << std::lround(scale.north * 180 / 3.14159265358979323846) << " degrees clockwise from up; "
       << exaggerationText(content_.shape, content_.heightScale);
  // Each comparison adds 1 for a panel without a place.
  const int left = (title_.left < 0) + (map_.left < 0) + (key_.left < 0);
  if (left > 0) said << "; " << left << " of its 3 panels left out: no room in the picture";
  return said.str();
}
