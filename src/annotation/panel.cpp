/*
 * Fills a buffer of opaque RGB with the paper colour, then lets polygons and text write straight
 * into it, each over what was drawn before. Rectangles go through the polygon fill, and text
 * through the same sprite and compositing code that draws over the map. Corners and opacity come
 * in only when the sprite is made, which leaves the buffer as it was.
 */
#include "annotation/panel.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// The panel's own colour: a warm white, as map legends are printed on.
constexpr Rgb paper{250, 249, 245};

// OpenCV's fills take points with 4 bits of fraction.
constexpr int shift = 4;
// Sixteenths of a pixel, rounded to the nearest: 2.5 becomes 40.
cv::Point fixedPoint(const glm::dvec2& p) {
  return {static_cast<int>(std::lround(p.x * 16)), static_cast<int>(std::lround(p.y * 16))};
}

}  // namespace

Panel::Panel(int width, int height, double radius)
    : width_(width), height_(height), radius_(radius) {
  rgb_.resize(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t p = 0; p < rgb_.size(); p += 3) {
    rgb_[p] = paper.red;
    rgb_[p + 1] = paper.green;
    rgb_[p + 2] = paper.blue;
  }
}

void Panel::polygon(const std::vector<glm::dvec2>& corners, Rgb colour) {
  // The matrix wraps rgb_ without copying it, so the fill lands in the panel itself.
  cv::Mat image(height_, width_, CV_8UC3, rgb_.data());
  std::vector<cv::Point> points;
  // OpenCV puts integer coordinates at pixel middles; the panel's pixel (i,
  // j) spans [i, i + 1) x [j, j + 1).
  for (const glm::dvec2& c : corners) points.push_back(fixedPoint(c - glm::dvec2(0.5)));
  const cv::Point* polygon = points.data();
  const int count = static_cast<int>(points.size());
  cv::fillPoly(image, &polygon, &count, 1, cv::Scalar(colour.red, colour.green, colour.blue),
               cv::LINE_AA, shift);
}

void Panel::rectangle(double left, double top, double right, double bottom, Rgb colour) {
  polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}}, colour);
}

void Panel::text(const SetText& text, int left, int top, Rgb ink) {
  // At a halo opacity of 0 only the glyphs leave a mark, so the paper given as halo colour never
  // shows.
  Sprite s = textSprite(text, ink, paper, 0.0);
  s.box.left = left;
  s.box.top = top;
  composite({s}, width_, 0, height_, rgb_.data());
}

Sprite Panel::sprite(int left, int top, double opacity) const {
  // The box's shape, its corners rounded, anti-aliased.
  cv::Mat shape = cv::Mat::zeros(height_, width_, CV_8UC1);
  const int r = static_cast<int>(std::lround(radius_));
  const cv::Scalar full(255);
  // OpenCV's rectangles include both corner points, hence the - 1. The two form a cross that
  // leaves a square of r x r pixels open at each corner, for the circles to round.
  cv::rectangle(shape, cv::Point(r, 0), cv::Point(width_ - 1 - r, height_ - 1), full, cv::FILLED);
  cv::rectangle(shape, cv::Point(0, r), cv::Point(width_ - 1, height_ - 1 - r), full, cv::FILLED);
  for (const cv::Point middle :
       {cv::Point(r, r), cv::Point(width_ - 1 - r, r), cv::Point(r, height_ - 1 - r),
        cv::Point(width_ - 1 - r, height_ - 1 - r)}) {
    cv::circle(shape, middle, r, full, cv::FILLED, cv::LINE_AA);
  }
  Sprite s;
  s.box = {left, top, width_, height_};
  s.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  for (std::size_t p = 0; p < static_cast<std::size_t>(width_) * height_; ++p) {
    // Colour and alpha are scaled by the same factor and rounded alike, so no colour exceeds its
    // alpha, as composite needs. At opacity 0.8 a red of 250 well inside the box is stored as 200
    // with alpha 204.
    const double alpha = opacity * shape.data[p] / 255.0;
    for (int c = 0; c < 3; ++c) {
      s.rgba[4 * p + c] = static_cast<uint8_t>(rgb_[3 * p + c] * alpha + 0.5);
    }
    s.rgba[4 * p + 3] = static_cast<uint8_t>(255 * alpha + 0.5);
  }
  return s;
}
