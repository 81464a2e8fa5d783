// Guards the setting of text: a name in any of the scripts that the faces
// hold is set whole, with its halo around it and nothing cut at the box's
// edge; a name that one face cannot hold whole, or that is not UTF-8, is not
// set at all, so that no box for a missing glyph is ever drawn.
#include "annotation/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace {

const TextSetter& setter() {
  static const TextSetter faces;
  return faces;
}

// The coverage of row `y` or column `x` of an image of width x height.
bool rowBlank(const std::vector<uint8_t>& image, int width, int y) {
  return std::all_of(image.begin() + y * width, image.begin() + (y + 1) * width,
                     [](uint8_t v) { return v == 0; });
}
bool columnBlank(const std::vector<uint8_t>& image, int width, int height, int x) {
  for (int y = 0; y < height; ++y) {
    if (image[static_cast<std::size_t>(y) * width + x] != 0) return false;
  }
  return true;
}

TEST(TextSetter, SetsNamesOfEveryScriptWholeWithTheirHalo) {
  struct Case {
    const char* script;
    const char* name;
  };
  const Case cases[] = {
      {"Latin with diacritics", "Besançon-lès-Dôle, Łódź, Ærøskøbing"},
      {"Greek", "Θεσσαλονίκη"},
      {"Cyrillic", "Новосибирск"},
      {"Japanese", "札幌市"},
      {"Chinese", "北京市"},
      {"Korean", "서울특별시"},
      {"Arabic", "الإسكندرية"},
      {"Hebrew", "ירושלים"},
      {"Devanagari", "वाराणसी"},
      {"Georgian", "თბილისი"},
      {"Thai", "กรุงเทพมหานคร"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SetText text;
    ASSERT_TRUE(setter().set(c.name, 24, 3, text));
    ASSERT_EQ(text.fill.size(), static_cast<std::size_t>(text.width) * text.height);
    ASSERT_EQ(text.halo.size(), text.fill.size());
    EXPECT_GT(text.width, 2 * 24) << "several glyphs across";
    EXPECT_GT(*std::max_element(text.fill.begin(), text.fill.end()), 200) << "ink";
    // The halo holds every glyph and reaches past them.
    bool wider = false;
    for (std::size_t p = 0; p < text.fill.size(); ++p) {
      EXPECT_GE(text.halo[p], text.fill[p]);
      wider = wider || (text.halo[p] == 255 && text.fill[p] == 0);
    }
    EXPECT_TRUE(wider);
    // Nothing cut: the box's outer rows and columns are blank, halo and all.
    EXPECT_TRUE(rowBlank(text.halo, text.width, 0));
    EXPECT_TRUE(rowBlank(text.halo, text.width, text.height - 1));
    EXPECT_TRUE(columnBlank(text.halo, text.width, text.height, 0));
    EXPECT_TRUE(columnBlank(text.halo, text.width, text.height, text.width - 1));
    EXPECT_GT(text.baseline, 0);
    EXPECT_LT(text.baseline, text.height);
  }
}

// The width and height of the glyphs' ink.
std::pair<int, int> inkExtent(const SetText& text) {
  int left = text.width, right = -1, top = text.height, bottom = -1;
  for (int y = 0; y < text.height; ++y) {
    for (int x = 0; x < text.width; ++x) {
      if (text.fill[static_cast<std::size_t>(y) * text.width + x] == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  return {right - left + 1, bottom - top + 1};
}

TEST(TextSetter, GrowsWithThePixelsPerEm) {
  SetText small, large;
  ASSERT_TRUE(setter().set("Paris", 12, 1.5, small));
  ASSERT_TRUE(setter().set("Paris", 48, 6, large));
  const auto [smallWidth, smallHeight] = inkExtent(small);
  const auto [largeWidth, largeHeight] = inkExtent(large);
  EXPECT_NEAR(static_cast<double>(largeWidth) / smallWidth, 4.0, 0.3);
  // The grey rows at the top and bottom of the ink count whole at either size.
  EXPECT_NEAR(static_cast<double>(largeHeight) / smallHeight, 4.0, 0.7);
}

TEST(TextSetter, LeavesUnsetWhatNoFaceHoldsWhole) {
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"Egyptian hieroglyphs, in no face", "\U00013080\U000130ED"},
      {"a character of private use", "Ville \uE000"},
      {"Latin and a hieroglyph: no one face holds both", "Abydos \U00013080"},
      {"a byte that is not UTF-8", "Besan\xE7on"},
      {"a UTF-8 sequence cut short", "Ath\xC3"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetText text;
    text.width = 7;  // stays as it is
    EXPECT_FALSE(setter().set(c.name, 24, 3, text));
    EXPECT_EQ(text.width, 7);
    EXPECT_TRUE(text.fill.empty());
  }
}

}  // namespace
