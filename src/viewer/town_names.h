// The viewer's names of towns, on and off with L: the labels of the largest
// towns, placed for each frame's camera as relief-export --labels places
// them, and the town under the cursor named with its altitude and
// population beside the cursor, a dot at its site. The land's sight lines
// are built again once the scales rest after a change: while an arrow key
// is held the names wait. Reads the towns and the cell mesh of readData.
#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/sight_lines.h"
#include "annotation/text.h"
#include "annotation/town_labels.h"
#include "drawing/camera.h"
#include "mesh/cell_mesh.h"
#include "mesh/model_proportions.h"

// The towns the viewer's labels name: the largest forty, as many as a
// window's picture holds apart.
constexpr std::size_t viewerLabels = 40;

// What a frame draws the names over: its camera and map shape, the
// projection's aspect (the window's), the framebuffer's pixels, the mesh's
// scales and whether they changed in this frame's key step.
struct NamesFrame {
  Camera camera;
  ModelProportions shape;
  float aspect;
  int width, height;
  MeshScales scales;
  bool scalesChanging;
};

class TownNames {
 public:
  TownNames();
  ~TownNames();
  TownNames(const TownNames&) = delete;
  TownNames& operator=(const TownNames&) = delete;

  // L: the names on or off, said on standard output ("labels: on" or
  // "labels: off"). Without a font for the text they stay off, said on
  // standard error.
  void toggle();

  // The sprites over `frame`, none when the names are off: the labels, then
  // the town under `cursor` (framebuffer pixels; none when the cursor is
  // away or dragging).
  std::vector<Sprite> sprites(const NamesFrame& frame, const std::optional<glm::dvec2>& cursor);

 private:
  // The name and the line of the town's altitude and population, set once
  // for the town under the cursor.
  struct Hovered {
    long town = -1;
    double pixels = 0;  // per em, as set
    SetText name, details;
  };
  // The sight lines at `scales`, built again when they are older; none while
  // the scales change.
  const SightLines* sightAt(MeshScales scales, bool changing);
  // The sprites naming the town whose cell the cursor is over, if any.
  void addHovered(const NamesFrame& frame, const PictureView& view, const SightLines& sight,
                  const glm::dvec2& cursor, std::vector<Sprite>& sprites);

  bool on_ = false;
  std::unique_ptr<TextSetter> setter_;  // made the first time the names go on
  std::unique_ptr<SightLines> sight_;
  MeshScales sightScales_;
  std::unique_ptr<TownLabels> labels_;
  int labelsWidth_ = 0, labelsHeight_ = 0;  // the framebuffer size the labels are set for
  std::vector<long> cellTowns_;             // per cell of the mesh, the largest town at its site
  Hovered hovered_;
};
