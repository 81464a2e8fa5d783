// A panel of the legend: a light rounded box, drawn in RGB on its own,
// on which shapes (OpenCV's anti-aliased fills, at a sixteenth of a pixel)
// and set text are laid, and which becomes one sprite, the box a little
// transparent over the map.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "annotation/overlay.h"
#include "annotation/text.h"

class Panel {
 public:
  // A panel of width x height pixels, its corners rounded by `radius`.
  Panel(int width, int height, double radius);

  int width() const { return width_; }
  int height() const { return height_; }

  // A filled polygon of `corners` (pixels, x right and y down from the
  // panel's top left corner) in `colour`.
  void polygon(const std::vector<glm::dvec2>& corners, Rgb colour);
  void rectangle(double left, double top, double right, double bottom, Rgb colour);

  // `text` in `ink`, its top left pixel at (left, top).
  void text(const SetText& text, int left, int top, Rgb ink);

  // Each column from `left` to `right` (exclusive) between `top` and
  // `bottom` in colour(t), t from 0 at the left to 1 at the right.
  template <typename Colour>
  void gradient(int left, int top, int right, int bottom, Colour&& colour) {
    for (int x = left; x < right; ++x) {
      const Rgb c = colour((x - left + 0.5) / (right - left));
      rectangle(x, top, x + 1, bottom, c);
    }
  }

  // The panel as a sprite at (left, top), its box at `opacity`.
  Sprite sprite(int left, int top, double opacity) const;

 private:
  int width_, height_;
  double radius_;
  std::vector<uint8_t> rgb_;
};
