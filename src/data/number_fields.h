// Number conversion for the two data file readers: the standard stof and stoi
// conversions, with every failure turned into one readable line that names the
// place in the file and quotes the offending text.
#pragma once

#include <string>

// How a coordinate must look: any float, or only a finite one (NaN and infinity
// have no meaning as map keys and would break the tessellation).
enum class FloatKind { any, finite };

// stof(text); on failure throws std::runtime_error "<problem> in <label>"<text>"",
// for instance `no number in latitude "]"`; the reader puts the place in front.
float floatField(const std::string& text, const char* label, FloatKind kind);

// stoi(text) in base 10; failures as for floatField.
int intField(const std::string& text, const char* label);

// text quoted for a one-line message: control characters escaped, long texts cut.
std::string quoted(const std::string& text);
