// PNG files of rendered frames: 8-bit RGB rows streamed into a file as they
// come (a poster of any size is written band by band, top row first), the
// window's picture as OpenGL reads it (bottom row first), and the first
// unused name for a new picture. Needs no window, only libpng and the files.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/output_file.h"

// zlib's level and libpng's row filter of every picture, chosen by measuring
// rendered maps (bench/README.md): level 1 with the Up filter encodes a 4096 x
// 4096 map 5 times faster than the defaults (level 6, every filter tried per
// row) into a file 19 % larger.
constexpr int pngCompressionLevel = 1;
constexpr int pngRowFilter = PNG_FILTER_UP;

// One PNG stream of width x height pixels into `out`, rows handed over top
// row first in any number of calls. Each call says whether libpng and the
// stream took the rows; the first failure's reason stays in reason().
class PngWriter {
 public:
  PngWriter(OutputStream& out, int width, int height);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  // `count` rows of exactly 3 x width bytes, tightly packed, top row first.
  bool writeRows(const std::uint8_t* rows, int count);

  // Ends the stream once every row is written.
  bool finish();

  const std::string& reason() const { return reason_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  std::size_t rowBytes_;
  std::string reason_;  // "" while all went well
};

// Writes `width` x `height` pixels of three bytes each, rows bottom-up and
// tightly packed, as an 8-bit RGB PNG at `path`, whole or not at all
// (writeWholeFile). On failure says so in one line on standard error
// ("path: cannot be written: reason"), leaves no file behind and returns false.
bool writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rowsBottomUp);

// `stem` + ".png" if no such file exists, else the first of `stem` + "-2.png",
// `stem` + "-3.png", ... that does not.
std::string unusedPngName(const std::string& stem);
