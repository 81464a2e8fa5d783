// Guards the texts that messages quote: control characters, bytes that are not
// UTF-8 and the characters that reorder a line are escaped, so that a message
// stays one line and reads as written, while any valid character of another
// script passes as it is; fields are cut at a character, not inside one.
#include "io/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageText, PrintableEscapesWhatWouldBreakOrReorderTheLine) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"france", "france"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"Île-de-France", "Île-de-France"},                // two bytes
      {"東京 €", "東京 €"},                              // three bytes
      {"\xf0\x9f\x97\xba map", "\xf0\x9f\x97\xba map"},  // four bytes
      {"Fr\xe2\x80\xae"
       "ecnarF",
       "Fr\\u202eecnarF"},  // right-to-left override
      {"a\xe2\x81\xa6"
       "b\xe2\x81\xa9",
       "a\\u2066b\\u2069"},                        // isolates
      {"\xe2\x80\x8f\xd8\x9c", "\\u200f\\u061c"},  // marks
      {"\xc2\x85"
       "next line",
       "\\u0085next line"},        // a C1 control
      {"\xff\xfe", "\\xff\\xfe"},  // not UTF-8
      {"\x80"
       "stray",
       "\\x80stray"},                                // a continuation byte
      {"\xc0\xaf", "\\xc0\\xaf"},                    // an overlong slash
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"cut \xe6\x9d", "cut \\xe6\\x9d"},            // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.text), c.shown) << c.shown;
}

TEST(MessageText, ShortenedCutsAtACharacter) {
  // 39 letters, then a character of three bytes across the 40th byte.
  const std::string text = std::string(39, 'a') + "東京";
  EXPECT_EQ(shortened(text), std::string(39, 'a') + "...");
  EXPECT_EQ(shortened(std::string(40, 'b')), std::string(40, 'b'));
  EXPECT_EQ(quoted(std::string(41, 'c')), "\"" + std::string(40, 'c') + "...\"");
}

}  // namespace
