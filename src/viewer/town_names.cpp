/*
 * Lays town names over the map, and beside the cursor a line about the town under it. toggle
 * switches this on and makes the text setter and the cell-to-town table the first time; sprites
 * then gathers one frame's labels, and does nothing while the names are off. Both the labels and
 * the cursor's town are found with sight lines that belong to one height scale, so a frame without
 * matching sight lines gets no names at all. The table is filled once and holds indices into
 * townSites(), so it fits only the mesh and towns it was made from.
 */
#include "viewer/town_names.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "annotation/picture_view.h"
#include "io/message_text.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

namespace {

// Per cell of the mesh, the largest of the towns at its site; -1 for none.
std::vector<long> largestTownPerCell(const CellMesh& mesh, const std::vector<TownSite>& towns) {
  std::vector<long> perCell(mesh.cells().size(), -1);
  const std::vector<long> cells = townCells(mesh, towns);
  for (const std::size_t t : largestTowns(towns, towns.size())) {
    // The first town listed for a cell keeps it: if towns 7 and 3 share a cell and 7 comes first,
    // the slot goes from -1 to 7 and 3 is passed over.
    if (cells[t] >= 0 && perCell[cells[t]] < 0) perCell[cells[t]] = static_cast<long>(t);
  }
  return perCell;
}

Sprite placed(const SetText& text, int left, int top) {
  Sprite s = textSprite(text, labelInk, labelHalo, labelHaloOpacity);
  s.box.left = left;
  s.box.top = top;
  return s;
}

}  // namespace

TownNames::TownNames() = default;
TownNames::~TownNames() = default;

void TownNames::toggle() {
  // If the setter's constructor throws, setter_ stays null and on_ stays false, so the next toggle
  // tries again.
  if (!on_ && !setter_) {
    try {
      setter_ = std::make_unique<TextSetter>();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "labels: %s\n", e.what());
      return;
    }
    cellTowns_ = largestTownPerCell(cellMesh(), townSites());
  }
  on_ = !on_;
  std::cout << "labels: " << (on_ ? "on" : "off") << std::endl;
}

const SightLines* TownNames::sightAt(MeshScales scales, bool changing) {
  // Only the height scale is compared, so a change of the colour scale alone keeps the sight
  // lines.
  const bool current = sight_ && sightScales_.heightScale == scales.heightScale;
  // While the height is changing, stale sight lines are not rebuilt and null is returned; the
  // first steady frame rebuilds them.
  if (!current && !changing) {
    sight_ = std::make_unique<SightLines>(cellMesh(), scales);
    sightScales_ = scales;
  }
  return current || !changing ? sight_.get() : nullptr;
}

std::vector<Sprite> TownNames::sprites(const NamesFrame& frame,
                                       const std::optional<glm::dvec2>& cursor) {
  std::vector<Sprite> sprites;
  if (!on_ || frame.width <= 0 || frame.height <= 0) return sprites;
  const SightLines* sight = sightAt(frame.scales, frame.scalesChanging);
  if (sight == nullptr) return sprites;
  // The labels' size follows the window's.
  if (!labels_ || labelsWidth_ != frame.width || labelsHeight_ != frame.height) {
    // setter_ is not null here, since toggle sets on_ only once it has been made.
    labels_ =
        std::make_unique<TownLabels>(townSites(), largestTowns(townSites(), viewerLabels),
                                     cellMesh(), *setter_, labelStyle(frame.width, frame.height));
    labelsWidth_ = frame.width;
    labelsHeight_ = frame.height;
  }
  const PictureView view(frame.camera, frame.shape, frame.aspect, frame.width, frame.height);
  LabelCounts counts;
  sprites = labels_->place(view, *sight, frame.scales.heightScale, {}, counts);
  if (cursor) addHovered(frame, view, *sight, *cursor, sprites);
  return sprites;
}

void TownNames::addHovered(const NamesFrame& frame, const PictureView& view,
                           const SightLines& sight, const glm::dvec2& cursor,
                           std::vector<Sprite>& sprites) {
  const SightLines::Hit hit = sight.firstHit(view.eye(), view.directionThrough(cursor));
  const long town = hit.cell >= 0 ? cellTowns_[hit.cell] : -1;
  if (town < 0) return;
  const TownSite& site = townSites()[town];
  const LabelStyle style = labelStyle(frame.width, frame.height);
  // The texts are set again only when the town or the text size changes, not at each cursor move.
  if (hovered_.town != town || hovered_.pixels != style.pixels) {
    hovered_ = {town, style.pixels, {}, {}};
    const std::string details = groupedDigits(std::lround(site.altitude)) + " m, " +
                                groupedDigits(site.population) + " inhabitants";
    // A name that no face holds shows its line alone.
    setter_->set(site.name, style.pixels, style.halo, hovered_.name);
    setter_->set(details, style.pixels * 0.8, style.halo, hovered_.details);
  }
  // The dot at the town's site, where the picture has it.
  glm::dvec2 pixel;
  if (view.pixelOf({site.x, site.y, frame.scales.heightScale * site.height}, pixel)) {
    Sprite dot = townDot(style);
    dot.box.left += static_cast<int>(std::floor(pixel.x));
    dot.box.top += static_cast<int>(std::floor(pixel.y));
    sprites.push_back(std::move(dot));
  }
  // Beside the cursor, below and to its right as a tooltip, within the
  // picture: the name, then the details on the same baseline.
  const SetText& name = hovered_.name;
  const SetText& details = hovered_.details;
  // Baselines 15 and 12 with heights 20 and 16 give a shared baseline of 15 and a row 20 high; the
  // details then start 3 pixels lower.
  const int rowWidth = name.width + details.width,
            baseline = std::max(name.baseline, details.baseline);
  const int rowHeight =
      baseline + std::max(name.height - name.baseline, details.height - details.baseline);
  const int offset = static_cast<int>(std::lround(style.pixels * 0.75));
  int left = static_cast<int>(cursor.x) + offset, top = static_cast<int>(cursor.y) + offset;
  // In a picture 1000 wide, with the cursor at 950, offset 12 and a row of 200, 962 + 200 passes
  // the edge, so the row starts at 738.
  if (left + rowWidth > frame.width) left = static_cast<int>(cursor.x) - offset - rowWidth;
  if (top + rowHeight > frame.height) top = static_cast<int>(cursor.y) - offset - rowHeight;
  // The inner max keeps the upper bound from falling below 0, as std::clamp requires; a row wider
  // than the picture starts at its left edge.
  left = std::clamp(left, 0, std::max(0, frame.width - rowWidth));
  top = std::clamp(top, 0, std::max(0, frame.height - rowHeight));
  if (name.width > 0) sprites.push_back(placed(name, left, top + baseline - name.baseline));
  sprites.push_back(placed(details, left + name.width, top + baseline - details.baseline));
}
