// The legend of a picture: the map's title; a panel with a scale bar true at
// the map's middle for the camera's view (km, or mi), a north arrow that
// turns with the camera, the vertical exaggeration and the data's attribution;
// and the colour key of the scheme in use. The panels are laid out once for a
// picture's size, each where it covers the least land; each picture draws them
// for its own camera. Reads the cell mesh (where the land is drawn); draws
// nothing itself: it gives sprites.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/picture_view.h"
#include "annotation/text.h"
#include "annotation/town_labels.h"
#include "mesh/cell_mesh.h"
#include "mesh/colour_scheme.h"
#include "mesh/model_proportions.h"

// What the legend says of the map.
struct LegendContent {
  std::string title;
  bool miles = false;         // the scale bar in miles instead of kilometres
  MeshColouring colouring;    // the key's scheme
  HeightRange heights{0, 0};  // the span of the ramps by altitude
  float colorScale = 1.0f;    // the towns' greys' scale (population)
  double fullGrey = 0.0;      // inhabitants of a town of grey 1 at colour scale 1: 200 d
  ModelProportions shape;     // the ground lengths of the map's unit
  float heightScale = 1.0f;   // the mesh's, for the vertical exaggeration
};

// 1, 2 or 5 times a power of ten: the largest such at most `most` (above 0),
// the round lengths of the scale bar and the key's ticks.
double roundDown(double most);

// A length or a count as the legend writes it: grouped digits when whole
// ("1,000"), else two significant digits ("0.5").
std::string legendNumber(double value);

// The data's sources, as their licences ask.
constexpr const char* legendAttribution =
    "Towns: GeoNames (CC BY 4.0) \u00b7 border: Natural Earth";

// "vertical exaggeration ×71", or in the square its two: "... ×70 east-west,
// ×61 north-south".
std::string exaggerationText(const ModelProportions& shape, float heightScale);

// The colour key of the content's scheme: its heading, its colour at each
// place t from 0 to 1 along the ramp, terrain's sea beside it, and its ticks
// (place, text): greys by inhabitants from 0 to the full grey, the ramps by
// altitude from the sea plane to their top.
struct ColourKey {
  std::string heading;
  std::function<Rgb(double t)> colour;
  bool sea = false;
  Rgb seaColour{0, 0, 0};
  std::vector<std::pair<double, std::string>> ticks;
};
ColourKey colourKey(const LegendContent& content);

// The map's scale in a picture at the map's middle: pixels per metre on the
// ground along the picture's rows there, and the way to map north on the
// picture, radians clockwise from up.
struct MapScale {
  double pixelsPerMetre;
  double north;
};
MapScale mapScale(const PictureView& view, const ModelProportions& shape);

// The scale bar: the longest round length (1, 2 or 5 times a power of ten of
// km or mi) that takes at most `most` pixels at `scale`.
struct BarLength {
  double length;     // in the unit
  const char* unit;  // "km" or "mi"
  double pixels;
};
BarLength barLength(const MapScale& scale, double most, bool miles);

// Where the land is drawn in pictures of one size, on a grid of 8 x 8 pixels:
// each visible land polygon of the mesh at its scales, projected for a view.
class LandMask {
 public:
  LandMask(int width, int height);
  void add(const PictureView& view, const CellMesh& mesh, MeshScales scales);
  // The grid's cells of land that `box` covers.
  long landIn(const PixelBox& box) const;

 private:
  int columns_, rows_;
  std::vector<uint8_t> land_;
};

class Legend {
 public:
  // The legend of `content` for pictures of width x height, its text in
  // `style` set by `setter` (which must outlive it).
  Legend(LegendContent content, const TextSetter& setter, LabelStyle style, int width, int height);

  // Puts each panel where it covers the least of `land` within the picture
  // (ties: where such a panel usually stands), apart from the others; a
  // panel too large for the picture is left out.
  void layOut(const LandMask& land);

  // The panels' boxes, once laid out: what labels must keep clear.
  std::vector<PixelBox> boxes() const;

  // The panels' sprites for the picture of `view`.
  std::vector<Sprite> sprites(const PictureView& view) const;

  // What the legend says in `view`, for standard error: "legend: "France",
  // scale bar 200 km in 243.7 pixels, north 12 degrees right of up, ...".
  std::string summary(const PictureView& view) const;

 private:
  struct Placed {
    int width, height;
    int left = -1, top = -1;  // left -1: left out
  };
  Sprite titlePanel() const;
  Sprite mapPanel(const PictureView& view) const;
  Sprite keyPanel() const;
  // The legend's text size: the labels', and on a small picture larger, up
  // to 17 pixels per em, where a thirtieth of its shorter side allows.
  double legendPixels() const {
    return std::max(style_.pixels, std::min(17.0, std::min(width_, height_) / 30.0));
  }

  LegendContent content_;
  const TextSetter& setter_;
  LabelStyle style_;
  int width_, height_;
  double maxBar_;  // pixels the scale bar may take
  Placed title_, map_, key_;
  Sprite titleSprite_, keySprite_;  // the same in every picture
};
