/*
 * Turns the text of one field into a float or an int, or throws std::runtime_error with a message
 * that quotes it. The parsing is left to readDecimal and readWhole; a fault they return goes to
 * fail, which picks the wording and does not return. boundedField reads through floatField, so
 * text that is no number is reported as such before the limit is compared.
 */
#include "data/number_fields.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "io/decimal_number.h"
#include "io/message_text.h"

namespace {

// The text's number without the blanks around it, as the user wrote it.
std::string trimmed(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  // The search from the end finds at least the character at `first`, so the length is 1 or more.
  return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

// A field that is a number ending in a digit, a comma and digits ("0,8",
// "1,5,7") meant a decimal point at its first comma.
bool isDecimalComma(const std::string& text, std::string& meant) {
  const std::string number = trimmed(text);
  const std::size_t comma = number.find(',');
  // The position tests come first: they keep both index accesses inside the string.
  if (comma == std::string::npos || comma == 0 || comma + 1 == number.size() ||
      !std::isdigit(static_cast<unsigned char>(number[comma - 1])) ||
      !std::isdigit(static_cast<unsigned char>(number[comma + 1]))) {
    return false;
  }
  double value = 0.0;
  if (readDecimal(number.substr(0, comma), value) == NumberFault::noNumber) return false;
  // For "1,5,7" the comma is at 1 and `last` stops at 3, the second comma, which gives "1.5".
  std::size_t last = comma + 1;
  while (last < number.size() && std::isdigit(static_cast<unsigned char>(number[last]))) ++last;
  meant = number.substr(0, comma) + "." + number.substr(comma + 1, last - comma - 1);
  return true;
}

[[noreturn]] void fail(NumberFault fault, const char* label, const std::string& text) {
  std::string meant;
  if (fault == NumberFault::noNumber && isDecimalComma(text, meant)) {
    throw std::runtime_error(std::string("decimal comma in ") + label + quoted(text) + ": write " +
                             shortened(meant));
  }
  const char* problem = fault == NumberFault::noNumber     ? "no number"
                        : fault == NumberFault::outOfRange ? "number out of range"
                                                           : "not a whole number";
  throw std::runtime_error(std::string(problem) + " in " + label + quoted(text));
}

}  // namespace

float floatField(const std::string& text, const char* label) {
  float value = 0.0f;
  const NumberFault fault = readDecimal(text, value);
  if (fault != NumberFault::none) fail(fault, label, text);
  return value;
}

float boundedField(const std::string& text, const char* label, float limit, const char* what) {
  const float value = floatField(text, label);
  // Written as "within the limit" so that a NaN, for which each comparison is false, would be
  // thrown out too.
  if (std::fabs(value) <= limit) return value;
  throw std::runtime_error(shortened(trimmed(text)) + " is " + what);
}

int intField(const std::string& text, const char* label) {
  long long value = 0;
  const NumberFault fault = readWhole(text, INT32_MIN, INT32_MAX, value);
  if (fault != NumberFault::none) fail(fault, label, text);
  // The bounds given to readWhole make this narrowing lossless.
  return static_cast<int>(value);
}
