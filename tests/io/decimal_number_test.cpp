// Guards the one grammar of numbers that the data files and the options share:
// what is a number (the whole text, blanks around it) and what is not (a
// prefix followed by anything, hexadecimal, infinity, NaN, a NUL), floats and
// doubles rounded once and out of range past their limits, and whole numbers
// exact however written, within their bounds, the bound passed said.
#include "io/decimal_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {

const NumberFault none = NumberFault::none, noNumber = NumberFault::noNumber,
                  outOfRange = NumberFault::outOfRange, notWhole = NumberFault::notWhole;

TEST(DecimalNumber, WhatIsANumber) {
  struct Case {
    std::string text;
    NumberFault fault;
    double value = 0;  // as a double, when a number
  };
  const Case cases[] = {
      {"0", none, 0},
      {"42", none, 42},
      {"-3.25", none, -3.25},
      {"+3.25", none, 3.25},
      {"1.", none, 1},
      {".5", none, 0.5},
      {"-.5e1", none, -5},
      {"1E3", none, 1000},
      {"1e+3", none, 1000},
      {"25e-1", none, 2.5},
      {"007", none, 7},
      {" \t\r\n\v\f12 \t\r\n\v\f", none, 12},
      {"1e0000000000000000000000000003", none, 1000},
      {"0e99999999999999999999", none, 0},
      {"", noNumber},
      {"   ", noNumber},
      {"+", noNumber},
      {"-", noNumber},
      {".", noNumber},
      {"e5", noNumber},
      {"3abc", noNumber},
      {"3e", noNumber},
      {"3e+", noNumber},
      {"3.e", noNumber},
      {"0x10", noNumber},
      {"0x1p3", noNumber},
      {"inf", noNumber},
      {"-infinity", noNumber},
      {"nan", noNumber},
      {"NAN(1)", noNumber},
      {"1,5", noNumber},
      {"1 000", noNumber},
      {"1 e3", noNumber},
      {"- 1", noNumber},
      {"--1", noNumber},
      {"+-1", noNumber},
      {"1..2", noNumber},
      {"1.2.3", noNumber},
      {"12abc", noNumber},
      {std::string("-0.\0"
                   "5",
                   5),
       noNumber},
      {std::string("5\0", 2), noNumber},
      {"\xc2\xa0"
       "5",
       noNumber},  // a no-break space is not a blank
      {"1e99999999999999999999", outOfRange},
      {"1e-400", outOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    double value = -7;
    EXPECT_EQ(readDecimal(c.text, value), c.fault);
    if (c.fault == none) {
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(value, -7) << "left as it was";
    }
  }
}

TEST(DecimalNumber, FloatsAreRoundedOnceAndOutOfRangePastTheirLimits) {
  struct Case {
    const char* text;
    NumberFault fault;
    float value = 0;
  };
  const Case cases[] = {
      {"0.1", none, 0.1f},
      {"-0", none, -0.0f},
      {"3.4028235e38", none, 3.4028235e38f},
      // Past the largest float by less than half a step rounds down to it.
      {"3.40282356e38", none, 3.4028235e38f},
      {"3.4028236e38", outOfRange},
      {"1e39", outOfRange},
      {"1e-40", none, 1e-40f},            // subnormal, kept
      {"7.0064924e-46", none, 1.4e-45f},  // rounds up to the least subnormal
      {"7.0064923e-46", outOfRange},      // rounds to zero
      {"0.0e-999", none, 0},              // zero however written
      // Half-way between 1 and the next float but for the last digit: a
      // double first would round to the half-way point, and then to even.
      {"1.00000005960464477539062500000001", none, 1.00000012f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float value = -7;
    EXPECT_EQ(readDecimal(c.text, value), c.fault);
    if (c.fault == none) {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
  }
  double largest = 0;
  EXPECT_EQ(readDecimal("1e308", largest), none);
  EXPECT_EQ(readDecimal("1e309", largest), outOfRange);
}

TEST(DecimalNumber, WholeNumbersAreExactWithinTheirBounds) {
  struct Case {
    std::string text;
    long long lowest, highest;
    NumberFault fault;
    long long value;  // the number, or the bound it lies past
  };
  const long long intMin = INT32_MIN, intMax = INT32_MAX;
  const Case cases[] = {
      {"12", intMin, intMax, none, 12},
      {" 12.0 ", intMin, intMax, none, 12},
      {"1.2e1", intMin, intMax, none, 12},
      {"1200e-2", intMin, intMax, none, 12},
      {"+012", intMin, intMax, none, 12},
      {"-12", intMin, intMax, none, -12},
      {"-0", intMin, intMax, none, 0},
      {"0e-400", intMin, intMax, none, 0},
      {"2147483647", intMin, intMax, none, intMax},
      {"-2147483648", intMin, intMax, none, intMin},
      {"9223372036854775807", LLONG_MIN, LLONG_MAX, none, LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN, LLONG_MAX, none, LLONG_MIN},
      {"12.5", intMin, intMax, notWhole, 0},
      {"+0.1", intMin, intMax, notWhole, 0},
      {"1e-400", intMin, intMax, notWhole, 0},
      {"1.00000000000000000001", intMin, intMax, notWhole, 0},
      {"2147483648", intMin, intMax, outOfRange, intMax},
      {"-2147483649", intMin, intMax, outOfRange, intMin},
      {"1e39", intMin, intMax, outOfRange, intMax},
      {"99999999999999999999", 1, intMax, outOfRange, intMax},
      {"-99999999999999999999", intMin, intMax, outOfRange, intMin},
      {"9223372036854775808", LLONG_MIN, LLONG_MAX, outOfRange, LLONG_MAX},
      {"0", 1, 100, outOfRange, 1},
      {"101", 1, 100, outOfRange, 100},
      {"-1", 0, 100, outOfRange, 0},
      {"-0", 0, 100, outOfRange, 0},  // a minus sign where none may stand
      {"-1", -10, -2, outOfRange, -2},
      {"-11", -10, -2, outOfRange, -10},
      {"3abc", intMin, intMax, noNumber, 0},
      {"0x10", intMin, intMax, noNumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" in " + std::to_string(c.lowest) + ".." +
                 std::to_string(c.highest));
    long long value = -7;
    EXPECT_EQ(readWhole(c.text, c.lowest, c.highest, value), c.fault);
    if (c.fault == none || c.fault == outOfRange) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
