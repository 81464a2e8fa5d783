// Town names on the map's picture: the largest towns of the table, each named
// beside a dot at its site as the camera sees it, in order of size. A label is
// left out when it would cover a label placed before it, run off the picture,
// name a town that the land hides from the eye, or hold a glyph that no face
// has; each reason is counted. Reads the cell mesh (the sites' heights and
// the land in the way); draws nothing itself: it gives sprites.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/text.h"
#include "drawing/camera.h"
#include "mesh/cell_mesh.h"
#include "mesh/model_proportions.h"

// A town that may be named: its name, its site in the map's units (x and y
// in the unit square, z its height before any height scale), and what ranks it.
struct NamedTown {
  std::string name;
  glm::vec3 site;
  long population;
  float altitude;  // metres
};

// The `count` largest of `towns`: by population, ties by altitude (the
// higher first), then by name.
std::vector<NamedTown> largestTowns(std::vector<NamedTown> towns, std::size_t count);

// Whether a point of the map is in sight of the eye: the segment between
// them meets no triangle of the cell fans (at the mesh's scales) nor the sea
// quad, short of the point by a thousandth of its length (the point's own
// fan meets it there). An AABB tree of CGAL over the triangles.
class SightLines {
 public:
  SightLines(const CellMesh& mesh, MeshScales scales);
  ~SightLines();
  bool seen(const glm::dvec3& eye, const glm::dvec3& point) const;

 private:
  struct Tree;
  std::unique_ptr<Tree> tree_;
};

// The labels' size in a picture: the text's pixels per em and its halo.
struct LabelStyle {
  double pixels;
  double halo;
};
LabelStyle labelStyle(int width, int height);

// How the towns offered fared.
struct LabelCounts {
  int placed = 0;
  int covering = 0;    // would cover a label placed before
  int offPicture = 0;  // no place beside the dot within the picture, or the site out of it
  int hidden = 0;      // behind the land, or behind the eye
  int noGlyph = 0;     // some character in no face
};

// The sprites of the towns' labels (a dot and the name each) in a picture of
// width x height drawn with `camera` and the model matrix of `shape`, the
// towns in order (largest first), their sites raised by `scales.heightScale`.
std::vector<Sprite> placeLabels(const std::vector<NamedTown>& towns, const Camera& camera,
                                const ModelProportions& shape, int width, int height,
                                MeshScales scales, const SightLines& sight,
                                const TextSetter& setter, LabelCounts& counts);
