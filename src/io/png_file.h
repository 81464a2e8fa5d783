// PNG files of rendered frames: rows of 8-bit RGB as OpenGL reads them (the
// bottom row first) written top row first to a PNG, and the first unused
// name for a new picture. Needs no window, only libpng and the file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes `width` x `height` pixels of three bytes each, rows bottom-up and
// tightly packed, as an 8-bit RGB PNG at `path`, whole or not at all
// (writeWholeFile). On failure says so in one line on standard error
// ("path: cannot be written: reason"), leaves no file behind and returns false.
bool writePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rowsBottomUp);

// `stem` + ".png" if no such file exists, else the first of `stem` + "-2.png",
// `stem` + "-3.png", ... that does not.
std::string unusedPngName(const std::string& stem);
