#include "annotation/picture_view.h"

PictureView::PictureView(const Camera& camera, const ModelProportions& shape, float aspect,
                         int width, int height)
    : width_(width), height_(height) {
  // The float matrices that the frame uploads, multiplied in double.
  const glm::dmat4 model(modelMatrix(shape));
  const glm::dmat4 view(viewMatrix(camera));
  toClip_ = glm::dmat4(projectionMatrix(camera, aspect)) * view * model;
  fromClip_ = glm::inverse(toClip_);
  // The view's origin taken back through the view and the model.
  eye_ = glm::dvec3(glm::inverse(view * model) * glm::dvec4(0, 0, 0, 1));
}

bool PictureView::pixelOf(const glm::dvec3& point, glm::dvec2& pixel) const {
  const glm::dvec4 clip = toClip_ * glm::dvec4(point, 1.0);
  if (clip.w <= 0) return false;
  pixel = {(clip.x / clip.w + 1) / 2 * width_, (1 - clip.y / clip.w) / 2 * height_};
  return true;
}

glm::dvec3 PictureView::directionThrough(const glm::dvec2& pixel) const {
  // The pixel's point on the far plane, taken back to the map's units.
  const glm::dvec4 far =
      fromClip_ * glm::dvec4(2 * pixel.x / width_ - 1, 1 - 2 * pixel.y / height_, 1.0, 1.0);
  return glm::dvec3(far) / far.w - eye_;
}
