// Where the map's points fall in a picture: the camera's projection and view
// with the model matrix of the map's shape, as the frame draws them, taken to
// pixels of a picture of a given size. Points are in the map's units (x and y
// in the unit square, z the height at the mesh's scale); pixels are
// continuous, x to the right and y down from the picture's top left corner,
// so that pixel (i, j) covers [i, i + 1) x [j, j + 1).
#pragma once

#include <glm/glm.hpp>

#include "drawing/camera.h"
#include "mesh/model_proportions.h"

class PictureView {
 public:
  // The picture of width x height pixels that `camera` draws of the map in
  // `shape`, its projection at `aspect` (the picture's own, or the window's
  // in the viewer).
  PictureView(const Camera& camera, const ModelProportions& shape, float aspect, int width,
              int height);

  int width() const { return width_; }
  int height() const { return height_; }
  // The eye, in the map's units.
  const glm::dvec3& eye() const { return eye_; }

  // The pixel where `point` is drawn; false when it lies behind the eye.
  bool pixelOf(const glm::dvec3& point, glm::dvec2& pixel) const;

  // The direction from the eye through `pixel`, in the map's units (not of unit length).
  glm::dvec3 directionThrough(const glm::dvec2& pixel) const;

 private:
  int width_, height_;
  glm::dmat4 toClip_;    // map units to clip space
  glm::dmat4 fromClip_;  // its inverse
  glm::dvec3 eye_;
};
