/*
 * Turns the text of one field into a float or an int and reports trouble as one-line
 * std::runtime_error messages. Each conversion notes where the number ended, and checkAfterNumber
 * then looks at what follows that point. boundedField builds on floatField, so its range test sees
 * finite values only.
 */
#include "data/number_fields.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "io/message_text.h"

namespace {

// The standard conversions throw logic_error types, which the readers' runtime_error handlers
// would not catch; throwing from here changes the type.
[[noreturn]] void fail(const char* problem, const char* label, const std::string& text) {
  throw std::runtime_error(std::string(problem) + " in " + label + quoted(text));
}

// Throws when the number that ends at `end` is followed by a comma and a digit;
// the message shows the number as it was meant, with a decimal point.
void checkAfterNumber(const std::string& text, std::size_t end, const char* label,
                      AfterNumber after) {
  if (after == AfterNumber::anything || end + 1 >= text.size() || text[end] != ',' ||
      !std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
    return;
  }
  // A number was converted from this text, so the loop meets a character that is not white space
  // before the end.
  std::size_t start = 0;  // the conversions skip leading white space
  while (std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  std::size_t last = end + 1;
  while (last < text.size() && std::isdigit(static_cast<unsigned char>(text[last]))) ++last;
  // For "0,8" end is 1 and last is 3, which gives "0" + "." + "8".
  const std::string meant =
      text.substr(start, end - start) + "." + text.substr(end + 1, last - end - 1);
  throw std::runtime_error(std::string("decimal comma in ") + label + quoted(text) + ": write " +
                           shortened(meant));
}

}  // namespace

float floatField(const std::string& text, const char* label, FloatKind kind, AfterNumber after) {
  float value = 0.0f;
  std::size_t end = 0;
  try {
    value = std::stof(text, &end);
  } catch (const std::invalid_argument&) {
    fail("no number", label, text);
  } catch (const std::out_of_range&) {
    fail("number out of range", label, text);
  }
  checkAfterNumber(text, end, label, after);
  if (kind == FloatKind::finite && !std::isfinite(value)) {
    fail("not a finite number", label, text);
  }
  return value;
}

float boundedField(const std::string& text, const char* label, float limit, const char* what,
                   AfterNumber after) {
  const float value = floatField(text, label, FloatKind::finite, after);
  if (std::fabs(value) <= limit) return value;
  // The number as written: from its first character to where the conversion stopped.
  std::size_t start = 0, length = 0;
  while (std::isspace(static_cast<unsigned char>(text[start]))) ++start;
  // Converted again only for its length; the same number has already passed floatField.
  std::stof(text.substr(start), &length);
  throw std::runtime_error(shortened(text.substr(start, length)) + " is " + what);
}

int intField(const std::string& text, const char* label, AfterNumber after) {
  int value = 0;
  std::size_t end = 0;
  try {
    // Conversion stops at the first character that cannot continue an integer, so "12.7" gives 12.
    value = std::stoi(text, &end);
  } catch (const std::invalid_argument&) {
    fail("no number", label, text);
  } catch (const std::out_of_range&) {
    fail("number out of range", label, text);
  }
  checkAfterNumber(text, end, label, after);
  return value;
}
