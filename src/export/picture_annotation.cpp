/*
 * Writes the legend and the town names over rendered pictures as sprites, and reports how the
 * towns fared. The constructor reads the scene's shared cell mesh and town table, so the scene
 * must be prepared before it runs. After that, layOut settles the legend's place, sprites is
 * called once for each picture, and sayCounts sums up what those calls gathered. Legend and labels
 * are independent: either may be absent, and the methods test for each before using it.
 */
#include "export/picture_annotation.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "annotation/legend.h"
#include "annotation/sight_lines.h"
#include "annotation/text.h"
#include "export/html_page.h"
#include "export/png_export.h"
#include "export/progress.h"
#include "io/message_text.h"
#include "mesh/colour_scheme.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

// The setter is declared first, so it is destroyed after the labels and the legend that are
// constructed with it.
struct PictureAnnotation::Parts {
  TextSetter setter;
  std::size_t offered = 0;  // the towns asked for, at most the table's
  std::unique_ptr<SightLines> sight;
  std::unique_ptr<TownLabels> names;
  std::unique_ptr<Legend> legend;
};

LegendContent legendContent(const std::string& dataFolder, const LegendOptions& options,
                            MeshColouring colouring, const ModelProportions& shape,
                            MeshScales scales) {
  LegendContent content;
  content.title = options.title.empty() ? mapTitle(dataFolder) : options.title;
  content.miles = options.miles;
  content.colouring = colouring;
  content.heights = heightRange(cellMesh());
  content.colorScale = scales.colorScale;
  // A town's grey is its population over 200 d: at the table's usual d.
  std::vector<float> divisors;
  for (const TownSite& town : townSites()) divisors.push_back(town.divisor);
  // With no towns there is no median to take, and fullGrey keeps the value LegendContent gives it.
  if (!divisors.empty()) {
    // Only the middle element needs its sorted place, so a partial sort of this copy is enough. An
    // even count takes the upper of the two middle values: divisors 1, 2, 5 and 9 give index 2,
    // hence 5 and a full grey of 1000.
    std::nth_element(divisors.begin(), divisors.begin() + divisors.size() / 2, divisors.end());
    content.fullGrey = 200.0 * divisors[divisors.size() / 2];
  }
  content.shape = shape;
  content.heightScale = scales.heightScale;
  return content;
}

PictureAnnotation::PictureAnnotation(const CommonOptions& common, const PngOptions& png,
                                     const ModelProportions& shape, MeshScales scales)
    : shape_(shape),
      scales_(scales),
      aspect_(pictureAspect(png)),
      width_(png.width),
      height_(png.height) {
  // Leaves parts_ null, which the other methods take as nothing to write.
  if (png.labels == 0 && !png.legend.on) return;
  parts_ = std::make_unique<Parts>();
  const LabelStyle style = labelStyle(png.width, png.height);
  if (png.legend.on) {
    parts_->legend = std::make_unique<Legend>(
        legendContent(common.dataFolder, png.legend, png.colouring, shape, scales), parts_->setter,
        style, width_, height_);
  }
  if (png.labels == 0) return;
  const Clock::time_point start = Clock::now();
  // Asking for 50 labels with 30 towns in the table offers 30, and that is the total sayCounts
  // reports.
  parts_->offered = std::min<std::size_t>(png.labels, townSites().size());
  parts_->sight = std::make_unique<SightLines>(cellMesh(), scales_);
  parts_->names = std::make_unique<TownLabels>(
      townSites(), largestTowns(townSites(), parts_->offered), cellMesh(), parts_->setter, style);
  sayDone("the land's sight lines for the labels of the " + std::to_string(parts_->offered) +
              " largest towns",
          start);
}

// Defined here, where Parts is complete, because unique_ptr cannot delete the type the header only
// declares.
PictureAnnotation::~PictureAnnotation() = default;

void PictureAnnotation::layOut(const std::vector<Camera>& cameras) {
  if (!parts_ || !parts_->legend) return;
  // One mask gathers the land of every camera, so a single place for the legend serves all frames
  // of a video.
  LandMask land(width_, height_);
  for (const Camera& camera : cameras) {
    land.add(PictureView(camera, shape_, aspect_, width_, height_), cellMesh(), scales_);
  }
  parts_->legend->layOut(land);
}

// Not a pure query: with labels on, each call adds an entry to counts_ and time to placing_, so
// drawing one picture twice would count it as two frames.
std::vector<Sprite> PictureAnnotation::sprites(const Camera& camera) {
  if (!parts_) return {};
  const PictureView view(camera, shape_, aspect_, width_, height_);
  std::vector<Sprite> sprites;
  std::vector<PixelBox> legendBoxes;
  if (parts_->legend) {
    sprites = parts_->legend->sprites(view);
    // The legend comes first because its boxes are handed to the label placement as areas already
    // taken.
    legendBoxes = parts_->legend->boxes();
    // Kept from the first view only; later calls find the text filled and leave it.
    if (legendSaid_.empty()) legendSaid_ = parts_->legend->summary(view);
  }
  if (parts_->names) {
    const Clock::time_point start = Clock::now();
    LabelCounts counts;
    std::vector<Sprite> labels =
        parts_->names->place(view, *parts_->sight, scales_.heightScale, legendBoxes, counts);
    sprites.insert(sprites.end(), std::make_move_iterator(labels.begin()),
                   std::make_move_iterator(labels.end()));
    counts_.push_back(counts);
    placing_ += secondsSince(start);
  }
  return sprites;
}

namespace {

// "5" or, when the pictures differ, "3 to 5".
std::string range(const std::vector<LabelCounts>& counts, int LabelCounts::*count) {
  // The counts must not be empty, since both iterators are dereferenced; sayCounts returns before
  // calling this when there are none. Counts of 3, 5 and 4 give "3 to 5".
  const auto [low, high] = std::minmax_element(
      counts.begin(), counts.end(),
      [count](const LabelCounts& a, const LabelCounts& b) { return a.*count < b.*count; });
  const int least = (*low).*count, most = (*high).*count;
  return least == most ? std::to_string(least)
                       : std::to_string(least) + " to " + std::to_string(most);
}

}  // namespace

void PictureAnnotation::sayCounts() const {
  if (!legendSaid_.empty()) std::fprintf(stderr, "relief-export: %s\n", legendSaid_.c_str());
  // The legend's line above is printed even when no labels were asked for.
  if (!parts_ || !parts_->names || counts_.empty()) return;
  const bool frames = counts_.size() > 1;
  std::ostringstream line;
  line << "labels: " << range(counts_, &LabelCounts::placed) << " of the " << parts_->offered
       << " largest towns named" << (frames ? " in each frame" : "");
  const struct {
    int LabelCounts::*count;
    const char* why;
  } reasons[] = {
      {&LabelCounts::hidden, "stand hidden by the land or under the sea"},
      {&LabelCounts::offPicture, "find no room in the picture"},
      {&LabelCounts::covering, "would cover a larger town's label"},
  };
  for (const auto& reason : reasons) {
    const std::string n = range(counts_, reason.count);
    // A reason is dropped only when its count is zero in every picture; "0 to 2" is still
    // reported.
    if (n != "0") line << "; " << n << " left out that " << reason.why;
  }
  const std::vector<std::string>& unset = parts_->names->unset();
  if (!unset.empty()) {
    line << "; " << unset.size()
         << " left out whose names no font holds whole: " << quotedList(unset);
  }
  sayTook(line.str(), placing_);
}
