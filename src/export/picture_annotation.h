// What png writes over its picture and video over each frame: the names of
// the largest towns (--labels), placed for each camera's view, the land in the
// way tested at the scene's scales, and the legend (--legend), laid out once
// where it covers the least land and drawn for each camera. Each picture gets
// its sprites; the counts of the towns left out and what the legend says go
// to standard error.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "annotation/legend.h"
#include "annotation/overlay.h"
#include "annotation/town_labels.h"
#include "drawing/camera.h"
#include "export/export_options.h"
#include "mesh/cell_mesh.h"
#include "mesh/model_proportions.h"

// What the legend of the map of the last readData in `dataFolder` says, at
// the mesh's `scales` in `shape` coloured by `colouring`: its title (the
// border's name, else the folder's, or the one asked), the unit of its scale,
// its key (a town's grey at the table's usual divisor) and the exaggeration.
LegendContent legendContent(const std::string& dataFolder, const LegendOptions& options,
                            MeshColouring colouring, const ModelProportions& shape,
                            MeshScales scales);

class PictureAnnotation {
 public:
  // Nothing to write without --labels and --legend; otherwise the labels of
  // the png.labels largest towns of the last readData and the legend of the
  // map of common.dataFolder, in pictures of png's size of the mesh at
  // `scales` in `shape`, and the land's sight lines (said on standard error
  // with the time they took). Throws std::runtime_error when no font for the
  // text is there.
  PictureAnnotation(const CommonOptions& common, const PngOptions& png,
                    const ModelProportions& shape, MeshScales scales);
  ~PictureAnnotation();

  // Lays the legend out where it covers the least land in the pictures of
  // `cameras` (a video's, spread over its turn), once before any picture.
  void layOut(const std::vector<Camera>& cameras);

  // The sprites over the picture that `camera` draws: the legend, then the
  // labels clear of it; counts what the labels left out.
  std::vector<Sprite> sprites(const Camera& camera);

  // On standard error: what the legend says in the first picture, and how
  // the towns fared in the pictures so far (a range of counts over a video's
  // frames), the names that no font holds, and the time spent placing the
  // labels.
  void sayCounts() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;  // none without --labels or --legend
  ModelProportions shape_;
  MeshScales scales_;
  float aspect_;
  int width_, height_;
  std::vector<LabelCounts> counts_;  // per picture
  std::string legendSaid_;           // of the first picture
  double placing_ = 0;               // seconds spent placing labels, over the pictures
};
