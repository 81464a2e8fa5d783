/*
 * Makes text fit for a one-line message in three layers: quoted wraps shortened, which cuts long
 * text and passes it through printable for escaping.
 */
#include "io/message_text.h"

#include <cstdio>

namespace {

constexpr std::size_t shownLimit = 40;  // characters of a field shown in a message

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // unsigned, UTF-8 text goes through unchanged.
    const unsigned char c = static_cast<unsigned char>(character);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += character;
    }
  }
  return out;
}

std::string shortened(const std::string& text) {
  if (text.size() <= shownLimit) return printable(text);
  // Cutting before escaping never splits an escape, so 41 tabs show as 40 "\t" and the dots.
  return printable(text.substr(0, shownLimit)) + "...";
}

std::string quoted(const std::string& text) { return "\"" + shortened(text) + "\""; }
