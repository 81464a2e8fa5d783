// Number conversion for the two data file readers: the standard stof and stoi
// conversions, with every failure turned into one readable line that names the
// place in the file and quotes the offending text.
#pragma once

#include <string>

// How a number must look: any float, or only a finite one (NaN and infinity
// have no meaning as map keys or heights and would break the tessellation).
enum class FloatKind { any, finite };

// What may follow the number in its field. Text after a number is ignored, but
// in the town table a comma and a digit right after it are a decimal comma (a
// table saved with French settings), which would silently read as its whole part.
// In the border file a comma after the latitude starts an elevation.
enum class AfterNumber { anything, noDecimalComma };

// stof(text); on failure throws std::runtime_error "<problem> in <label>"<text>"",
// for instance `no number in latitude "]"`; the reader puts the place in front.
// A decimal comma reads `decimal comma in "0,8": write 0.8`.
float floatField(const std::string& text, const char* label, FloatKind kind,
                 AfterNumber after = AfterNumber::anything);

// floatField(text, label, FloatKind::finite, after) whose value must lie within
// -limit...limit (compared as floats); past it throws std::runtime_error
// "<the number as written> is <what>", for instance "-271592 is not a
// longitude in radians".
float boundedField(const std::string& text, const char* label, float limit, const char* what,
                   AfterNumber after = AfterNumber::anything);

// stoi(text) in base 10; failures as for floatField.
int intField(const std::string& text, const char* label, AfterNumber after = AfterNumber::anything);
