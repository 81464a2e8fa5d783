// Text on the map: a line of UTF-8 shaped by HarfBuzz and rasterised by
// FreeType in a sans-serif face of the system's font packages, into a
// coverage image with a halo around it. One face of a chain sets a whole
// line: the first that holds every glyph of it; a line that no face holds
// whole is not set at all (never drawn with boxes for the missing glyphs).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A line set in pixels: the glyphs' coverage and the halo's, 0 to 255, both
// width x height, top row first, the halo at least the glyphs' everywhere;
// the baseline `baseline` rows from the top.
struct SetText {
  int width = 0, height = 0;
  int baseline = 0;
  std::vector<uint8_t> fill, halo;
};

// The faces' files, in the order they are tried: DejaVu Sans Bold (Latin,
// Greek, Cyrillic: fonts-dejavu-core), the Noto Sans faces of other scripts
// (fonts-noto-core), Droid Sans Fallback for Chinese and Japanese
// (fonts-droid-fallback), then Nanum Gothic Bold for Korean (fonts-nanum).
extern const char* const textFaceFiles[];

class TextSetter {
 public:
  // Opens the faces that are there; throws std::runtime_error when not one is.
  TextSetter();
  ~TextSetter();
  TextSetter(const TextSetter&) = delete;
  TextSetter& operator=(const TextSetter&) = delete;

  // Sets `utf8` at `pixels` per em with a halo `halo` pixels wide into
  // `text`; false, `text` untouched, when no face holds all of its glyphs
  // (or the text is not UTF-8, or empty).
  bool set(const std::string& utf8, double pixels, double halo, SetText& text) const;

  // Whether one face holds every glyph of `utf8` (set would set it).
  bool holds(const std::string& utf8) const;

  // The number of faces opened.
  std::size_t faceCount() const;

 private:
  struct Faces;
  std::unique_ptr<Faces> faces_;
};
