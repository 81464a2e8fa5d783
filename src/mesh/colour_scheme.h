// Colour schemes of the map: how the vertices of the cell mesh are coloured.
// `population` is the town's grey with the cell's light tint at its corners;
// `terrain` and `cividis` colour every vertex by its altitude. The viewer's
// arrays, the glb file and the legend's key all take their colours from here.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "mesh/cell_mesh.h"

enum class ColourScheme {
  population,  // the town's grey (n / d / 200), the corners in the cell's tint
  terrain,     // hypsometric tints: lowland green, brown, white at the top; sea blue by depth
  cividis,     // a perceptually uniform ramp that colour-blind readers tell apart
};
constexpr ColourScheme colourSchemes[] = {ColourScheme::population, ColourScheme::terrain,
                                          ColourScheme::cividis};

// "population", "terrain", "cividis".
const char* schemeName(ColourScheme scheme);

// The scheme of that name; false when there is none.
bool schemeNamed(const std::string& name, ColourScheme& scheme);

// The scheme after `scheme` in colourSchemes, the first after the last (the viewer's C key).
ColourScheme nextScheme(ColourScheme scheme);

// The scheme and whether the cells' corners carry their random light tint.
struct MeshColouring {
  ColourScheme scheme = ColourScheme::population;
  bool tint = true;
};

// The heights a ramp by altitude spans, in the mesh's height units (altitude
// / 20000), before any height scale: the top of the land ramp, picked from
// the data as the height that 99.5 % of the towns above the sea stand below,
// and the lowest height of the mesh, where the sea's ramp ends.
struct HeightRange {
  float top;
  float bottom;
};
HeightRange heightRange(const CellMesh& mesh);

// Whether the scheme colours by altitude.
inline bool byHeight(ColourScheme scheme) { return scheme != ColourScheme::population; }

// The colour of a vertex at `height` (unscaled) in a scheme by altitude:
// terrain's ramp from 0 to range.top (white at and above it) and below 0 a
// blue ramp that darkens to range.bottom; cividis from 0 to range.top on a
// square-root scale of the height, its ends beyond.
glm::vec3 rampColour(ColourScheme scheme, HeightRange range, float height);

// A cell's tint as a scheme by altitude shows it: its corners' colour times
// 0.85 to 1, drawn from the tint's red.
inline float tintShade(Tint tint) { return 0.85f + 0.3f * (tint.red - 0.5f); }

// The colours of the vertices of the cell fans, for one build of the mesh,
// each kind a type of its own whose cell(cell) gives the colours of one
// cell's fan: site() and corner(k), k a corner's index in mesh.corners(), as
// (red, green, blue, 0) in one vector (a held arrow key writes every one of
// them in every frame). population: the site grey (colorScale times its
// colour value), the corners the cell's tint (TintedGreys), or without tint
// the site's grey (PlainGreys).
struct TintedGreys {
  struct Cell {
    Four grey, tint;
    Four site() const { return grey; }
    Four corner(uint32_t) const { return tint; }
  };
  Cell cell(const MeshCell& cell) const {
    const float grey = colorScale * cell.colour;
    return {Four{grey, grey, grey, 0.0f}, Four{cell.tint.red, cell.tint.green, 0.5f, 0.0f}};
  }
  float colorScale;
};
struct PlainGreys {
  struct Cell {
    Four grey;
    Four site() const { return grey; }
    Four corner(uint32_t) const { return grey; }
  };
  Cell cell(const MeshCell& cell) const {
    const float grey = colorScale * cell.colour;
    return {Four{grey, grey, grey, 0.0f}};
  }
  float colorScale;
};

// By altitude: each vertex the ramp's colour at its own height, the corners
// times the cell's shade when tinted.
class HeightColours {
 public:
  HeightColours(const CellMesh& mesh, MeshColouring colouring);
  struct Cell {
    const HeightColours& of;
    Four ramp;    // at the site
    float shade;  // of the corners
    Four site() const { return ramp; }
    Four corner(uint32_t k) const { return of.cornerRamp_[k] * shade; }
  };
  Cell cell(const MeshCell& cell) const {
    const glm::vec3 ramp = rampColour(scheme_, range_, cell.height);
    return {*this, Four{ramp.r, ramp.g, ramp.b, 0.0f}, tint_ ? tintShade(cell.tint) : 1.0f};
  }

 private:
  ColourScheme scheme_;
  bool tint_;
  HeightRange range_;
  std::vector<Four> cornerRamp_;  // the ramp's colour of each distinct corner
};

// Calls use(colours) with the colours of `colouring`: a loop over every
// triangle inside `use` is made once per kind and asks nothing of the scheme.
template <typename Use>
void withVertexColours(const CellMesh& mesh, MeshColouring colouring, float colorScale, Use&& use) {
  if (byHeight(colouring.scheme)) {
    use(HeightColours(mesh, colouring));
  } else if (colouring.tint) {
    use(TintedGreys{colorScale});
  } else {
    use(PlainGreys{colorScale});
  }
}
