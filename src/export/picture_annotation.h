// What png writes over its picture and video over each frame: the names of
// the largest towns (--labels), placed for each camera's view, the land in the
// way tested at the scene's scales. The names are set once; each picture gets
// its sprites and the counts of the towns left out, said on standard error.
#pragma once

#include <memory>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/town_labels.h"
#include "drawing/camera.h"
#include "export/export_options.h"
#include "mesh/cell_mesh.h"
#include "mesh/model_proportions.h"

class PictureAnnotation {
 public:
  // Nothing to write when png.labels is 0; otherwise the labels of the
  // png.labels largest towns of the last readData in a picture of png's
  // size of the mesh at `scales` in `shape`, and the land's sight lines
  // (said on standard error with the time they took). Throws
  // std::runtime_error when no font for the text is there.
  PictureAnnotation(const PngOptions& png, const ModelProportions& shape, MeshScales scales);
  ~PictureAnnotation();

  // The sprites over the picture that `camera` draws; counts what it left out.
  std::vector<Sprite> sprites(const Camera& camera);

  // One line on standard error: how the towns fared in the pictures so far
  // (a range of counts over a video's frames), the names that no font holds,
  // and the time spent placing the labels.
  void sayCounts() const;

 private:
  struct Labels;
  std::unique_ptr<Labels> labels_;  // none without --labels
  ModelProportions shape_;
  MeshScales scales_;
  float aspect_;
  int width_, height_;
  std::vector<LabelCounts> counts_;  // per picture
  double placing_ = 0;               // seconds spent placing labels, over the pictures
};
