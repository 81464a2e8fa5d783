#include "export/picture_annotation.h"

#include <algorithm>
#include <sstream>

#include "annotation/sight_lines.h"
#include "annotation/text.h"
#include "export/png_export.h"
#include "export/progress.h"
#include "io/message_text.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"

struct PictureAnnotation::Labels {
  TextSetter setter;
  SightLines sight;
  std::size_t offered;  // the towns asked for, at most the table's
  TownLabels names;

  Labels(const PngOptions& png, MeshScales scales)
      : sight(cellMesh(), scales),
        offered(std::min<std::size_t>(png.labels, townSites().size())),
        names(townSites(), largestTowns(townSites(), offered), cellMesh(), setter,
              labelStyle(png.width, png.height)) {}
};

PictureAnnotation::PictureAnnotation(const PngOptions& png, const ModelProportions& shape,
                                     MeshScales scales)
    : shape_(shape),
      scales_(scales),
      aspect_(pictureAspect(png)),
      width_(png.width),
      height_(png.height) {
  if (png.labels == 0) return;
  const Clock::time_point start = Clock::now();
  labels_ = std::make_unique<Labels>(png, scales_);
  sayDone("the land's sight lines for the labels of the " + std::to_string(labels_->offered) +
              " largest towns",
          start);
}

PictureAnnotation::~PictureAnnotation() = default;

std::vector<Sprite> PictureAnnotation::sprites(const Camera& camera) {
  if (!labels_) return {};
  const Clock::time_point start = Clock::now();
  const PictureView view(camera, shape_, aspect_, width_, height_);
  LabelCounts counts;
  std::vector<Sprite> sprites =
      labels_->names.place(view, labels_->sight, scales_.heightScale, {}, counts);
  counts_.push_back(counts);
  placing_ += secondsSince(start);
  return sprites;
}

namespace {

// "5" or, when the pictures differ, "3 to 5".
std::string range(const std::vector<LabelCounts>& counts, int LabelCounts::*count) {
  const auto [low, high] = std::minmax_element(
      counts.begin(), counts.end(),
      [count](const LabelCounts& a, const LabelCounts& b) { return a.*count < b.*count; });
  const int least = (*low).*count, most = (*high).*count;
  return least == most ? std::to_string(least)
                       : std::to_string(least) + " to " + std::to_string(most);
}

}  // namespace

void PictureAnnotation::sayCounts() const {
  if (!labels_ || counts_.empty()) return;
  const bool frames = counts_.size() > 1;
  std::ostringstream line;
  line << "labels: " << range(counts_, &LabelCounts::placed) << " of the " << labels_->offered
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
    if (n != "0") line << "; " << n << " left out that " << reason.why;
  }
  const std::vector<std::string>& unset = labels_->names.unset();
  if (!unset.empty()) {
    line << "; " << unset.size()
         << " left out whose names no font holds whole: " << quotedList(unset);
  }
  sayTook(line.str(), placing_);
}
