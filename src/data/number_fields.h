// Number fields of the two data files: each field is one number of the
// grammar of io/decimal_number.h, the whole field, and every fault is one
// readable line that quotes the field's text; the reader puts the place in
// front.
#pragma once

#include <string>

// The field as a float. Throws std::runtime_error "<fault> in <label>"<text>"",
// for instance `no number in latitude "3e"`, where the fault is "no number"
// or "number out of range"; a number followed by a comma and digits reads
// `decimal comma in "0,8": write 0.8` (a table saved with French settings).
float floatField(const std::string& text, const char* label);

// floatField(text, label) whose value must lie within -limit...limit
// (compared as floats); past it throws std::runtime_error "<the number as
// written> is <what>", for instance "-271592 is not a longitude in radians".
float boundedField(const std::string& text, const char* label, float limit, const char* what);

// The field as a whole number that a signed 32-bit integer holds; faults as
// for floatField, and "not a whole number" for a number with a fraction.
int intField(const std::string& text, const char* label);
