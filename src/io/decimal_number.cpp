#include "io/decimal_number.h"

#include <charconv>
#include <climits>
#include <string>
#include <system_error>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number of the grammar taken apart.
struct NumberParts {
  bool negative = false;
  std::string_view integer;   // the digits before the point
  std::string_view fraction;  // the digits after it
  bool exponentNegative = false;
  std::string_view exponent;  // the exponent's digits
  std::string_view number;    // the number without its blanks and a plus sign, for from_chars
};

// Takes `text` apart by the grammar; false when it is not a number.
bool splitNumber(std::string_view text, NumberParts& parts) {
  std::size_t at = 0, end = text.size();
  while (at < end && isBlank(text[at])) ++at;
  while (end > at && isBlank(text[end - 1])) --end;
  const std::size_t begin = at;
  const auto sign = [&](bool& negative) {
    if (at < end && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  };
  const auto digits = [&] {
    const std::size_t first = at;
    while (at < end && isDigit(text[at])) ++at;
    return text.substr(first, at - first);
  };
  sign(parts.negative);
  parts.integer = digits();
  if (at < end && text[at] == '.') {
    ++at;
    parts.fraction = digits();
  }
  if (parts.integer.empty() && parts.fraction.empty()) return false;
  if (at < end && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    sign(parts.exponentNegative);
    parts.exponent = digits();
    if (parts.exponent.empty()) return false;
  }
  if (at != end) return false;
  parts.number = text.substr(begin, end - begin);
  if (parts.number.front() == '+') parts.number.remove_prefix(1);  // from_chars takes only a minus
  return true;
}

template <typename T>
NumberFault readFloating(std::string_view text, T& value) {
  NumberParts parts;
  if (!splitNumber(text, parts)) return NumberFault::noNumber;
  // Correctly rounded and independent of the locale; out of range when the
  // number rounds to an infinity, or to zero when it is not zero.
  T read{};
  const char* end = parts.number.data() + parts.number.size();
  if (std::from_chars(parts.number.data(), end, read).ec != std::errc()) {
    return NumberFault::outOfRange;
  }
  value = read;
  return NumberFault::none;
}

// The exponent's value, held at a billion either way: past it no number of
// any length the programs read changes its answer.
long long exponentValue(const NumberParts& parts) {
  constexpr long long held = 1000000000;
  long long exponent = 0;
  for (const char digit : parts.exponent) {
    exponent = exponent * 10 + (digit - '0');
    if (exponent > held) {
      exponent = held;
      break;
    }
  }
  return parts.exponentNegative ? -exponent : exponent;
}

}  // namespace

NumberFault readDecimal(std::string_view text, float& value) { return readFloating(text, value); }

NumberFault readDecimal(std::string_view text, double& value) { return readFloating(text, value); }

NumberFault readWhole(std::string_view text, long long lowest, long long highest,
                      long long& value) {
  NumberParts parts;
  if (!splitNumber(text, parts)) return NumberFault::noNumber;
  // The number is `digits` times ten to the power `shift`, exactly.
  std::string digits = std::string(parts.integer) + std::string(parts.fraction);
  long long shift = exponentValue(parts) - static_cast<long long>(parts.fraction.size());
  const std::size_t first = digits.find_first_not_of('0');
  unsigned long long magnitude = 0;
  if (first != std::string::npos) {
    const std::size_t last = digits.find_last_not_of('0');
    shift += static_cast<long long>(digits.size() - 1 - last);
    digits = digits.substr(first, last + 1 - first);
    if (shift < 0) return NumberFault::notWhole;
    // 19 decimal digits fit 64 bits without a sign; more are past any bound.
    if (static_cast<long long>(digits.size()) + shift > 19) {
      value = parts.negative ? lowest : highest;
      return NumberFault::outOfRange;
    }
    for (const char digit : digits) magnitude = magnitude * 10 + (digit - '0');
    for (long long k = 0; k < shift; ++k) magnitude *= 10;
  }
  if (parts.negative && lowest >= 0) {
    value = lowest;
    return NumberFault::outOfRange;
  }
  // The bounds compared with the magnitude and its sign, so that no bound's
  // negation overflows.
  const auto negated = [](long long bound) { return 0 - static_cast<unsigned long long>(bound); };
  const bool inRange =
      parts.negative
          ? magnitude <= negated(lowest) && (highest >= 0 || magnitude >= negated(highest))
          : highest >= 0 && magnitude <= static_cast<unsigned long long>(highest) &&
                (lowest <= 0 || magnitude >= static_cast<unsigned long long>(lowest));
  if (!inRange) {
    const bool belowLowest =
        parts.negative ? magnitude > negated(lowest)
                       : lowest > 0 && magnitude < static_cast<unsigned long long>(lowest);
    value = belowLowest ? lowest : highest;
    return NumberFault::outOfRange;
  }
  value =
      parts.negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
  return NumberFault::none;
}

namespace {

// One side of a size: whole, from 1 up; past an int, the largest int.
bool readSide(std::string_view text, int& side) {
  long long value = 0;
  const NumberFault fault = readWhole(text, 1, INT_MAX, value);
  if (fault != NumberFault::none && !(fault == NumberFault::outOfRange && value == INT_MAX)) {
    return false;
  }
  side = static_cast<int>(value);
  return true;
}

}  // namespace

bool readSize(std::string_view text, int& width, int& height) {
  const std::size_t x = text.find('x');
  return x != std::string_view::npos && readSide(text.substr(0, x), width) &&
         readSide(text.substr(x + 1), height);
}
