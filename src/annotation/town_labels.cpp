#include "annotation/town_labels.h"

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Triangle3 = Kernel::Triangle_3;
using Segment = Kernel::Segment_3;
using Primitive = CGAL::AABB_triangle_primitive<Kernel, std::vector<Triangle3>::const_iterator>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<Kernel, Primitive>>;

Point pointOf(Four p) { return Point(p[0], p[1], p[2]); }
Point pointOf(const glm::vec3& p) { return Point(p.x, p.y, p.z); }

// The label's ink and halo: near black on white, as printed maps name towns.
constexpr Rgb ink{26, 26, 26};
constexpr Rgb haloColour{255, 255, 255};
constexpr double haloOpacity = 0.85;

// A dot of `radius` pixels with a halo ring, as set text.
SetText dotOf(double radius, double halo) {
  const int margin = static_cast<int>(std::ceil(radius + halo)) + 1;
  SetText dot;
  dot.width = dot.height = 2 * margin + 1;
  cv::Mat fill = cv::Mat::zeros(dot.height, dot.width, CV_8UC1), ring = fill.clone();
  // Sub-pixel centre and radius: 4 bits of fraction.
  const int shift = 4, centre = margin << shift;
  cv::circle(fill, {centre, centre}, static_cast<int>(std::lround(radius * 16)), 255, cv::FILLED,
             cv::LINE_AA, shift);
  cv::circle(ring, {centre, centre}, static_cast<int>(std::lround((radius + halo) * 16)), 255,
             cv::FILLED, cv::LINE_AA, shift);
  dot.fill.assign(fill.datastart, fill.dataend);
  dot.halo.assign(ring.datastart, ring.dataend);
  return dot;
}

}  // namespace

std::vector<NamedTown> largestTowns(std::vector<NamedTown> towns, std::size_t count) {
  const auto larger = [](const NamedTown& a, const NamedTown& b) {
    if (a.population != b.population) return a.population > b.population;
    if (a.altitude != b.altitude) return a.altitude > b.altitude;
    return a.name < b.name;
  };
  count = std::min(count, towns.size());
  std::partial_sort(towns.begin(), towns.begin() + static_cast<std::ptrdiff_t>(count), towns.end(),
                    larger);
  towns.resize(count);
  return towns;
}

struct SightLines::Tree {
  std::vector<Triangle3> triangles;
  ::Tree tree;
};

SightLines::SightLines(const CellMesh& mesh, MeshScales scales) : tree_(std::make_unique<Tree>()) {
  forEachFanTriangle(
      mesh, scales, NoColours(), [&](Four site, Four corner, Four previous, Four, int, int, int) {
        tree_->triangles.emplace_back(pointOf(site), pointOf(corner), pointOf(previous));
      });
  for (const Triangle& sea : CellMesh::sea.positions) {
    tree_->triangles.emplace_back(pointOf(sea.corner[0]), pointOf(sea.corner[1]),
                                  pointOf(sea.corner[2]));
  }
  // Triangles of no area (a cell listing a corner twice) are left out: the
  // tree's tests need a plane.
  tree_->triangles.erase(std::remove_if(tree_->triangles.begin(), tree_->triangles.end(),
                                        [](const Triangle3& t) { return t.is_degenerate(); }),
                         tree_->triangles.end());
  tree_->tree.insert(tree_->triangles.begin(), tree_->triangles.end());
  tree_->tree.build();
}

SightLines::~SightLines() = default;

bool SightLines::seen(const glm::dvec3& eye, const glm::dvec3& point) const {
  const glm::dvec3 end = point + (eye - point) * 1e-3;
  return !tree_->tree.do_intersect(Segment(Point(eye.x, eye.y, eye.z), Point(end.x, end.y, end.z)));
}

LabelStyle labelStyle(int width, int height) {
  // A sixtieth of the picture's shorter side (26 pixels at 2560 x 1600), and
  // never smaller than a screen's small print.
  const double pixels = std::max(11.0, std::min(width, height) / 60.0);
  return {pixels, std::max(1.5, pixels / 8)};
}

std::vector<Sprite> placeLabels(const std::vector<NamedTown>& towns, const Camera& camera,
                                const ModelProportions& shape, int width, int height,
                                MeshScales scales, const SightLines& sight,
                                const TextSetter& setter, LabelCounts& counts) {
  counts = {};
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const glm::dmat4 toClip = glm::dmat4(projectionMatrix(camera, aspect)) *
                            glm::dmat4(viewMatrix(camera)) * glm::dmat4(modelMatrix(shape));
  // The eye in the map's units: the view's origin taken back through the model.
  const glm::dvec4 eyeWorld = glm::inverse(glm::dmat4(viewMatrix(camera))) * glm::dvec4(0, 0, 0, 1);
  const glm::dvec3 eye = glm::dvec3(glm::inverse(glm::dmat4(modelMatrix(shape))) * eyeWorld);

  const LabelStyle style = labelStyle(width, height);
  const double dotRadius = style.pixels / 6;
  const SetText dot = dotOf(dotRadius, style.halo);
  std::vector<Sprite> sprites, placed;  // placed: the dots and names that others must not cover
  for (const NamedTown& town : towns) {
    const glm::dvec3 site(town.site.x, town.site.y, scales.heightScale * town.site.z);
    const glm::dvec4 clip = toClip * glm::dvec4(site, 1.0);
    if (clip.w <= 0 || !sight.seen(eye, site)) {
      ++counts.hidden;
      continue;
    }
    const double x = (clip.x / clip.w + 1) / 2 * width, y = (1 - clip.y / clip.w) / 2 * height;
    SetText name;
    if (!setter.set(town.name, style.pixels, style.halo, name)) {
      ++counts.noGlyph;
      continue;
    }
    const int dx = static_cast<int>(std::lround(x)), dy = static_cast<int>(std::lround(y));
    const Sprite dotSprite =
        textSprite(dot, ink, haloColour, haloOpacity, dx - dot.width / 2, dy - dot.height / 2);
    // Beside the dot: right, left, above, below, the first that fits.
    const int gap = static_cast<int>(std::lround(dotRadius));
    const int middle = dy - name.baseline + name.height / 4;
    const int places[4][2] = {{dx + gap, middle},
                              {dx - gap - name.width, middle},
                              {dx - name.width / 2, dy - gap - name.height},
                              {dx - name.width / 2, dy + gap}};
    bool inside = false, fits = false;
    Sprite label;
    for (const auto& at : places) {
      label = textSprite(name, ink, haloColour, haloOpacity, at[0], at[1]);
      const bool within = label.left >= 0 && label.top >= 0 && label.left + label.width <= width &&
                          label.top + label.height <= height && dotSprite.left >= 0 &&
                          dotSprite.top >= 0 && dotSprite.left + dotSprite.width <= width &&
                          dotSprite.top + dotSprite.height <= height;
      if (!within) continue;
      inside = true;
      const auto covers = [&](const Sprite& other) {
        return overlap(other, label) || overlap(other, dotSprite);
      };
      if (std::none_of(placed.begin(), placed.end(), covers)) {
        fits = true;
        break;
      }
    }
    if (!fits) {
      ++(inside ? counts.covering : counts.offPicture);
      continue;
    }
    placed.push_back(dotSprite);
    placed.push_back(label);
    sprites.push_back(dotSprite);
    sprites.push_back(std::move(label));
    ++counts.placed;
  }
  return sprites;
}
