// Town names on the map's picture: the largest towns of the table, each named
// beside a dot at its site as the camera sees it, in order of size. A label is
// left out when land in front of the town hides it from the eye (or the sea
// covers it) and its cell shows nowhere under its dot, when it would run off
// the picture or cover a label placed before it (or a box kept clear, the
// legend's), or when no face holds every glyph of the name; each reason is
// counted. A name is set once, the first time a picture has its town in
// sight; each picture places the labels for its own camera. Draws nothing
// itself: it gives sprites.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/picture_view.h"
#include "annotation/sight_lines.h"
#include "annotation/text.h"
#include "data/city_table.h"
#include "mesh/cell_mesh.h"

// The indices in `towns` of its `count` largest, largest first: by
// population, ties by altitude (the higher first), then in the table's order.
std::vector<std::size_t> largestTowns(const std::vector<TownSite>& towns, std::size_t count);

// Per town, the index in mesh.cells() of the cell at its site, or -1 when
// the mesh has none there.
std::vector<long> townCells(const CellMesh& mesh, const std::vector<TownSite>& towns);

// The labels' size in a picture: the text's pixels per em and its halo's
// width, in pixels.
struct LabelStyle {
  double pixels;
  double halo;
};
LabelStyle labelStyle(int width, int height);

// The label's ink and halo: near black on white, as printed maps name towns.
constexpr Rgb labelInk{26, 26, 26};
constexpr Rgb labelHalo{255, 255, 255};
constexpr double labelHaloOpacity = 0.85;

// The dot that marks a town's site in `style`, with its halo; its middle
// pixel at pixel (0, 0), so that moved by a site's pixel it marks the site.
Sprite townDot(LabelStyle style);

// How the towns offered fared in one picture, each counted once, for the
// first reason found: hidden, its dot off the picture, its dot on a label
// before it, its name, no place for its name.
struct LabelCounts {
  int placed = 0;
  int hidden = 0;      // land in front of it, under the sea, or behind the eye
  int offPicture = 0;  // its dot, or every place beside it for its name, off the picture
  int covering = 0;    // its dot, or each place for its name within the picture, on a label before
  int noGlyph = 0;     // some character of its name in no face
};

class TownLabels {
 public:
  // The labels of towns[order[0]], towns[order[1]], ... in `style`, each
  // town with its cell in `mesh`; `setter` sets each name the first time a
  // picture has the town in sight, and must outlive the labels.
  TownLabels(const std::vector<TownSite>& towns, const std::vector<std::size_t>& order,
             const CellMesh& mesh, const TextSetter& setter, LabelStyle style);

  // The names that no face holds whole, of the towns in sight so far.
  const std::vector<std::string>& unset() const { return unset_; }

  // The sprites of the labels (a dot and a name each, in that order) in
  // `view`, the sites' heights at `heightScale` as `sight` was built at,
  // none covering a box of `keepClear`.
  std::vector<Sprite> place(const PictureView& view, const SightLines& sight, float heightScale,
                            const std::vector<PixelBox>& keepClear, LabelCounts& counts);

 private:
  enum class Name { notSet, set, noFace };
  struct Label {
    std::string text;
    float x, y, height;  // the site in the map's unit square, its height unscaled
    long cell;           // in the mesh's cells, -1 for none
    Name state = Name::notSet;
    Sprite name;  // once set
  };
  // Whether the town at `site`, drawn at `pixel`, is in sight of the eye.
  bool inSight(const Label& label, const glm::dvec3& site, const PictureView& view,
               const SightLines& sight, const glm::dvec2& pixel) const;
  // Sets the label's name unless it was tried before; whether it is set.
  bool nameSet(Label& label);

  const TextSetter& setter_;
  LabelStyle style_;
  std::vector<Label> labels_;
  std::vector<std::string> unset_;
  Sprite dot_;
  double dotRadius_;  // pixels
  int gap_;           // pixels between the dot's middle and the name
};
