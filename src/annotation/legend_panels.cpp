// The legend's three panels, drawn: the title; the scale bar with the north
// arrow, the vertical exaggeration and the attribution; the colour key.
#include <algorithm>
#include <cmath>

#include "annotation/legend.h"
#include "annotation/panel.h"
#include "io/message_text.h"

namespace {

constexpr Rgb ink = labelInk;
constexpr Rgb light{255, 255, 255};
constexpr double opacity = 0.85;

// Text in a panel: no halo, the panel is light.
SetText line(const TextSetter& setter, const std::string& text, double pixels) {
  SetText set;
  setter.set(text, pixels, 0.0, set);
  return set;
}

}  // namespace

Sprite Legend::titlePanel() const {
  const double p = legendPixels();
  const SetText title = line(setter_, content_.title, 1.4 * p);
  const int pad = static_cast<int>(std::lround(0.45 * p));
  Panel panel(title.width + 2 * pad, title.height + pad, 0.3 * p);
  panel.text(title, pad, pad / 2, ink);
  return panel.sprite(0, 0, opacity);
}

Sprite Legend::mapPanel(const PictureView& view) const {
  const double p = legendPixels();
  const int pad = static_cast<int>(std::lround(0.45 * p));
  const MapScale scale = mapScale(view, content_.shape);
  const BarLength bar = barLength(scale, maxBar_, content_.miles);
  const SetText zero = line(setter_, "0", 0.7 * p);
  const SetText end = line(setter_, legendNumber(bar.length) + " " + bar.unit, 0.7 * p);
  const SetText widest = line(setter_, "5,000 km", 0.7 * p);  // the room the end's label takes
  const SetText north = line(setter_, "N", 0.75 * p);
  const SetText heights =
      line(setter_, exaggerationText(content_.shape, content_.heightScale), 0.7 * p);
  const SetText source = line(setter_, legendAttribution, std::max(9.0, 0.6 * p));

  // The arrow's square on the left, the bar beside it, the lines below.
  const int arrow = static_cast<int>(std::lround(2.6 * p));
  const int barLeft = pad + arrow + pad, barHeight = static_cast<int>(std::lround(0.35 * p));
  const int barsWidth = barLeft + static_cast<int>(maxBar_) + widest.width / 2 + pad;
  const int top = pad + arrow;  // below the arrow's square
  const int width = std::max({barsWidth, pad + heights.width + pad, pad + source.width + pad});
  const int height = top + heights.height + source.height + pad / 2;
  Panel panel(width, height, 0.3 * p);

  // The north arrow: a dark half and a light one, turned as the map's north
  // stands in the picture, the N beyond its tip.
  const glm::dvec2 middle(pad + arrow / 2.0, pad + arrow / 2.0 + 0.25 * p);
  const glm::dvec2 up(std::sin(scale.north), -std::cos(scale.north)), side(-up.y, up.x);
  const double reach = 0.8 * p;
  const glm::dvec2 tip = middle + up * reach, tail = middle - up * reach;
  panel.polygon({tip, middle + side * (0.35 * reach), tail}, ink);
  panel.polygon({tip, middle - side * (0.35 * reach), tail}, {150, 150, 150});
  const glm::dvec2 letter = middle + up * (reach + 0.5 * p);
  panel.text(north, static_cast<int>(std::lround(letter.x)) - north.width / 2,
             static_cast<int>(std::lround(letter.y)) - north.baseline + north.height / 4, ink);

  // The bar: its first half dark, its second light, outlined, its length
  // said under its end.
  const double barTop = pad + arrow / 2.0 - barHeight / 2.0, barRight = barLeft + bar.pixels;
  const double rule = std::max(1.0, 0.06 * p);
  panel.rectangle(barLeft - rule, barTop - rule, barRight + rule, barTop + barHeight + rule, ink);
  panel.rectangle(barLeft + bar.pixels / 2, barTop, barRight, barTop + barHeight, light);
  const int labelsTop = static_cast<int>(std::lround(barTop + barHeight + rule));
  panel.text(zero, barLeft - zero.width / 2, labelsTop, ink);
  panel.text(end, static_cast<int>(std::lround(barRight)) - end.width / 2, labelsTop, ink);

  panel.text(heights, pad, top, ink);
  panel.text(source, pad, top + heights.height, {90, 90, 90});
  return panel.sprite(0, 0, opacity);
}

Sprite Legend::keyPanel() const {
  const double p = legendPixels();
  const int pad = static_cast<int>(std::lround(0.45 * p));
  const ColourKey key = colourKey(content_);
  const SetText heading = line(setter_, key.heading, 0.75 * p);
  const int rampWidth = static_cast<int>(std::lround(7 * p));
  const int rampHeight = static_cast<int>(std::lround(0.5 * p));
  // Terrain's sea: a swatch of its blue at the sea plane before the ramp.
  const int sea = key.sea ? static_cast<int>(std::lround(1.2 * p)) : 0;
  const SetText seaText = line(setter_, "sea", 0.6 * p);
  std::vector<std::pair<SetText, double>> ticks;  // each tick's text and place on the ramp
  for (const auto& [place, text] : key.ticks)
    ticks.push_back({line(setter_, text, 0.6 * p), place});

  const int rampLeft = pad + sea + (sea > 0 ? 2 * pad : 0);
  const int lastHalf = ticks.empty() ? 0 : ticks.back().first.width / 2;
  const int width = std::max(rampLeft + rampWidth + lastHalf + pad, pad + heading.width + pad);
  const int rampTop = pad / 2 + heading.height;
  const int height = rampTop + rampHeight + seaText.height + pad / 2;
  Panel panel(width, height, 0.3 * p);
  panel.text(heading, pad, pad / 2, ink);
  if (sea > 0) {
    panel.rectangle(pad, rampTop, pad + sea, rampTop + rampHeight, key.seaColour);
    panel.text(seaText, pad + sea / 2 - seaText.width / 2, rampTop + rampHeight, ink);
  }
  panel.gradient(rampLeft, rampTop, rampLeft + rampWidth, rampTop + rampHeight, key.colour);
  for (const auto& [text, place] : ticks) {
    const double x = rampLeft + place * rampWidth;
    panel.rectangle(x - 0.5, rampTop + rampHeight, x + 0.5, rampTop + rampHeight + 0.2 * p, ink);
    panel.text(text, static_cast<int>(std::lround(x)) - text.width / 2, rampTop + rampHeight, ink);
  }
  return panel.sprite(0, 0, opacity);
}
