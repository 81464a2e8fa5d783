// The one grammar of the numbers that the programs read from text: every
// numeric field of the two data files and every numeric option of
// relief-export. A number is the whole text, in decimal:
//
//   blanks, an optional sign (+ or -), digits with an optional decimal point
//   (at least one digit, before or after it), an optional exponent (e or E,
//   an optional sign, digits), blanks
//
// where blanks are any run of space, tab, line feed, carriage return, vertical
// tab and form feed, empty included. Nothing else is a number: no hexadecimal
// (0x10, 0x1p3), no infinity or NaN, no decimal comma, no text before or after
// it (3abc, 3e, a NUL byte), no blank inside it.
#pragma once

#include <string_view>

// Why a text is not the number asked for.
enum class NumberFault {
  none,
  noNumber,    // the text is not a number of the grammar
  outOfRange,  // past the type's range or the bounds asked for
  notWhole,    // a whole number was asked for and the number has a fraction
};

// The number rounded to the nearest float or double. Out of range: past the
// largest finite value, or not zero and yet so small that it rounds to zero
// (1e-400); subnormal values are kept. "-0" reads as -0.0.
NumberFault readDecimal(std::string_view text, float& value);
NumberFault readDecimal(std::string_view text, double& value);

// The number as a whole number from `lowest` to `highest`. It must be an
// integer exactly, however written (12, 12.0, 1.2e1 and 1200e-2 are 12;
// 12.5 and 1e-400 are not whole). Out of range: below `lowest` or above
// `highest`; a minus sign on a number that may not be negative counts as
// below 0, so -0 is out of range when `lowest` is 0. Out of range, `value` is
// the bound that the number lies past.
NumberFault readWhole(std::string_view text, long long lowest, long long highest, long long& value);

// "WIDTHxHEIGHT": two whole numbers of this grammar from 1 up, joined by an x
// (2560x1600, 1920x1.2e3). A side past what an int holds reads as the largest
// int, so that a size limit refuses it in its own words. False when the text
// is no such size.
bool readSize(std::string_view text, int& width, int& height);
