/*
 * Turns a line of UTF-8 into two coverage images, trying the opened faces in order until one has a
 * glyph for every character. For each face the text is shaped afresh; the first that holds it all
 * has its glyphs rendered one by one along a pen. Only then is the line's box known, so the glyphs
 * are gathered first and copied into the image afterwards, and the halo is grown from that image.
 * The faces are opened once and shared by every call, each of which sets their size anew.
 */
#include "annotation/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

// The order decides which face sets a line that several could set. The null pointer at the end
// stops the constructor's loop, and the first entry is the one named when no face opens.
const char* const textFaceFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansBengali-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansThai-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansGeorgian-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArmenian-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansEthiopic-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansKhmer-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansSinhala-Bold.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansTamil-Bold.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
    "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf",
    nullptr,
};

namespace {

// What stands for a byte that is not UTF-8 in the buffer: no Unicode value.
constexpr hb_codepoint_t notUtf8 = 0xFFFFFFFF;

// One glyph rendered: its coverage and where its top left pixel goes, in
// pixels from the pen's start on the baseline (y down).
struct Glyph {
  int left, top, width, height;
  std::vector<uint8_t> coverage;
};

}  // namespace

// The two vectors run in step: fonts[f] belongs to faces[f].
struct TextSetter::Faces {
  FT_Library library = nullptr;
  std::vector<FT_Face> faces;
  std::vector<hb_font_t*> fonts;  // HarfBuzz's font of each face
};

TextSetter::TextSetter() : faces_(std::make_unique<Faces>()) {
  if (FT_Init_FreeType(&faces_->library) != 0) throw std::runtime_error("FreeType cannot start");
  for (const char* const* file = textFaceFiles; *file != nullptr; ++file) {
    FT_Face face = nullptr;
    // A face that cannot be opened is passed over, so the chain may be shorter than the list.
    if (FT_New_Face(faces_->library, *file, 0, &face) != 0) continue;
    faces_->faces.push_back(face);
    // The font takes its own reference to the face, which the destructor gives back through
    // hb_font_destroy.
    faces_->fonts.push_back(hb_ft_font_create_referenced(face));
  }
  if (faces_->faces.empty()) {
    // The destructor does not run for a constructor that throws, so the library is released here;
    // no face is open at this point.
    FT_Done_FreeType(faces_->library);
    throw std::runtime_error(std::string(textFaceFiles[0]) +
                             ": no font for the map's text (scripts/setup installs "
                             "fonts-dejavu-core)");
  }
}

TextSetter::~TextSetter() {
  // Fonts go before the faces they refer to, and the library last, since the faces belong to it.
  for (hb_font_t* font : faces_->fonts) hb_font_destroy(font);
  for (FT_Face face : faces_->faces) FT_Done_Face(face);
  FT_Done_FreeType(faces_->library);
}

std::size_t TextSetter::faceCount() const { return faces_->faces.size(); }

bool TextSetter::holds(const std::string& utf8) const {
  SetText small;  // set at a few pixels and dropped: the faces' test is set's own
  return set(utf8, 4, 0, small);
}

bool TextSetter::set(const std::string& utf8, double pixels, double halo, SetText& text) const {
  if (utf8.empty()) return false;
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_replacement_codepoint(buffer, notUtf8);
  std::vector<Glyph> glyphs;
  int ascent = 0, descent = 0;
  bool whole = false;
  for (std::size_t f = 0; f < faces_->faces.size() && !whole; ++f) {
    FT_Face face = faces_->faces[f];
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::lround(pixels)));
    // HarfBuzz keeps the scale it read from the face, so it must be told of the new size, or the
    // advances would be those of an earlier call.
    hb_ft_font_changed(faces_->fonts[f]);
    // Shaping an earlier face has turned the buffer's characters into glyphs, so the text is put
    // in again. Clearing the contents keeps the replacement value set above.
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, utf8.c_str(), static_cast<int>(utf8.size()), 0, -1);
    unsigned int count = 0;
    const hb_glyph_info_t* read = hb_buffer_get_glyph_infos(buffer, &count);
    // This test must come before shaping, while codepoint still means a character and not a glyph
    // index. Another face could not help with broken UTF-8, so the loop ends with `whole` still
    // false.
    if (std::any_of(read, read + count,
                    [](const hb_glyph_info_t& c) { return c.codepoint == notUtf8; }))
      break;
    // Script and direction are taken from the text, so that Arabic or Hebrew is laid out from
    // right to left.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(faces_->fonts[f], buffer, nullptr, 0);
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
    // Glyph 0 is the face's box for a character it lacks.
    whole =
        std::none_of(info, info + count, [](const hb_glyph_info_t& g) { return g.codepoint == 0; });
    if (!whole) continue;
    // FreeType's metrics are in 64ths of a pixel, and the descender is negative below the
    // baseline, hence its sign is turned. The shift rounds down: 300 gives 4. Glyphs that reach
    // further widen the box later.
    ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    descent = static_cast<int>(-face->size->metrics.descender >> 6);
    long penX = 0, penY = 0;  // 26.6 fixed point
    for (unsigned int g = 0; g < count; ++g) {
      // A glyph that fails to load or render leaves a gap: the pen still moves on below.
      if (FT_Load_Glyph(face, info[g].codepoint, FT_LOAD_NO_HINTING) == 0 &&
          FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Adding 32 before the shift rounds to the nearest pixel: a pen at 100 (1.56 pixels) goes
        // to 2. HarfBuzz and bitmap_top count upwards, the image downwards, so both are negated
        // for the top.
        Glyph glyph{
            static_cast<int>((penX + position[g].x_offset + 32) >> 6) + face->glyph->bitmap_left,
            static_cast<int>(-((penY + position[g].y_offset + 32) >> 6)) - face->glyph->bitmap_top,
            static_cast<int>(bitmap.width),
            static_cast<int>(bitmap.rows),
            {}};
        glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
        for (int row = 0; row < glyph.height; ++row) {
          // Rows lie `pitch` bytes apart in FreeType's bitmap, which can be more than its width,
          // so they are copied one at a time into a packed array.
          std::copy_n(bitmap.buffer + row * bitmap.pitch, glyph.width,
                      glyph.coverage.begin() + row * glyph.width);
        }
        glyphs.push_back(std::move(glyph));
      }
      penX += position[g].x_advance;
      penY += position[g].y_advance;
    }
    // The advance's extent too, so that a trailing space or a mark counts.
    glyphs.push_back({0, 0, static_cast<int>((penX + 63) >> 6), 0, {}});
  }
  hb_buffer_destroy(buffer);
  if (!whole) return false;

  // The line's box: the glyphs and the face's ascent and descent, with room
  // for the halo on every side.
  int left = 0, right = 0, top = -ascent, bottom = descent;
  for (const Glyph& g : glyphs) {
    left = std::min(left, g.left);
    right = std::max(right, g.left + g.width);
    top = std::min(top, g.top);
    bottom = std::max(bottom, g.top + g.height);
  }
  // `text` is written only from here on, past the last failure, so a line that cannot be set
  // leaves it untouched. The margin exceeds the halo's rounded radius by at least one pixel: a
  // halo of 1.5 gives a margin of 3 and a radius of 2.
  const int margin = static_cast<int>(std::ceil(halo)) + 1;
  text.width = right - left + 2 * margin;
  text.height = bottom - top + 2 * margin;
  // With top at -20 and a margin of 3 the baseline is row 23.
  text.baseline = margin - top;
  cv::Mat fill = cv::Mat::zeros(text.height, text.width, CV_8UC1);
  for (const Glyph& g : glyphs) {
    for (int row = 0; row < g.height; ++row) {
      uint8_t* to = fill.ptr<uint8_t>(text.baseline + g.top + row) + (margin - left + g.left);
      for (int col = 0; col < g.width; ++col) {
        // Boxes of neighbouring glyphs can overlap; taking the larger coverage keeps one's empty
        // pixels from erasing the other.
        to[col] = std::max(to[col], g.coverage[static_cast<std::size_t>(row) * g.width + col]);
      }
    }
  }
  // The halo: the glyphs grown by a disc of the halo's radius.
  cv::Mat grown;
  // The odd side gives the disc a middle pixel, so the halo is nowhere less than the glyphs, which
  // textSprite relies on when it skips pixels without halo. A halo of 0 gives a side of 1 and a
  // plain copy.
  const int side = 2 * static_cast<int>(std::lround(halo)) + 1;
  cv::dilate(fill, grown, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(side, side)));
  // Both matrices own their pixels without gaps between rows, so the whole range is exactly width
  // x height bytes.
  text.fill.assign(fill.datastart, fill.dataend);
  text.halo.assign(grown.datastart, grown.dataend);
  return true;
}
