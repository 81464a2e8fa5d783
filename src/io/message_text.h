// Texts from files and command lines put into one-line messages: control
// characters (a line break in a file name, a tab in a field), bytes that are
// not UTF-8 and the characters that reorder a line (a right-to-left override
// in a border's name) escaped, so that every message stays one line on
// standard error and reads as it is written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One character of UTF-8 text: its code point and its length in bytes. A
// byte that begins no valid character (a continuation byte out of place, an
// overlong form, a surrogate, a code point past U+10FFFF, a character cut
// short) is a character of length 1 that is not `valid`.
struct Utf8Character {
  char32_t codePoint;
  std::size_t length;
  bool valid;
};

// The character of `text` that begins at byte `at` (before its end).
Utf8Character utf8CharacterAt(std::string_view text, std::size_t at);

// Whether a character changes how a line reads rather than standing in it:
// the C0 and C1 control characters, DEL, and the bidirectional formatting
// characters (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069),
// which reorder the text after them on a terminal and in a page.
bool isFormattingCharacter(char32_t codePoint);

// `text` with each control character written as \n, \r, \t or \xNN, each
// other formatting character as \uNNNN, and each byte that is not UTF-8 as
// \xNN.
std::string printable(const std::string& text);

// printable(text) of at most its first 40 bytes, cut where a character ends,
// "..." after a longer one: a field's text as a reader's message shows it.
std::string shortened(const std::string& text);

// shortened(text) in double quotes.
std::string quoted(const std::string& text);

// The first `shown` of `texts`, each quoted, then how many more: "\"a\", \"b\"
// and 4 more".
std::string quotedList(const std::vector<std::string>& texts, std::size_t shown = 3);

// `value` in decimal with its thousands grouped by commas: "2,138,551".
std::string groupedDigits(long value);
