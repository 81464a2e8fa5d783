/*
 * Decodes UTF-8 one character at a time and builds the escaped, cut and quoted texts that messages
 * show. The lengths that utf8CharacterAt returns drive both the walk in printable and the search
 * for a cut in shortened; quoted and quotedList build on shortened, so their fields are escaped
 * and limited alike. No state is shared, and groupedDigits stands apart, working on numbers alone.
 */
#include "io/message_text.h"

#include <cstdio>

namespace {

constexpr std::size_t shownLimit = 40;  // bytes of a field shown in a message

std::string hex(const char* format, unsigned value) {
  char text[12];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

Utf8Character utf8CharacterAt(std::string_view text, std::size_t at) {
  const Utf8Character invalid{0, 1, false};
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  // The length that the lead byte announces, the bits it holds, and the
  // least code point of that length (below it the form is overlong).
  std::size_t length = 0;
  char32_t codePoint = 0, least = 0;
  // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, codePoint = lead & 0x1f, least = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, codePoint = lead & 0x0f, least = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, codePoint = lead & 0x07, least = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() - at < length) return invalid;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xc0) != 0x80) return invalid;
    // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac.
    codePoint = (codePoint << 6) | (next & 0x3f);
  }
  if (codePoint < least || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
    return invalid;
  }
  return {codePoint, length, true};
}

bool isFormattingCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::string printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = utf8CharacterAt(text, at);
    const char32_t c = character.codePoint;
    // Tested first, since an invalid byte carries code point 0 and would pass for a NUL.
    if (!character.valid) {
      out += hex("\\x%02x", static_cast<unsigned char>(text[at]));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (isFormattingCharacter(c)) {
      out += hex(c < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
    } else {
      out.append(text, at, character.length);
    }
    at += character.length;
  }
  return out;
}

std::string shortened(const std::string& text) {
  if (text.size() <= shownLimit) return printable(text);
  std::size_t cut = 0;  // where the last whole character within the limit ends
  // With 39 ASCII bytes and then a three-byte character, `next` jumps from 39 to 42 and `cut`
  // stays 39. The text is longer than the limit here, so `next` is a valid index.
  for (std::size_t next = 0; next <= shownLimit; next += utf8CharacterAt(text, next).length) {
    cut = next;
  }
  // Cut before escaping, so the result can exceed 40 bytes.
  return printable(text.substr(0, cut)) + "...";
}

std::string quoted(const std::string& text) { return "\"" + shortened(text) + "\""; }

std::string quotedList(const std::vector<std::string>& texts, std::size_t shown) {
  std::string list;
  for (std::size_t i = 0; i < texts.size() && i < shown; ++i) {
    list += (i == 0 ? "" : ", ") + quoted(texts[i]);
  }
  if (texts.size() > shown) list += " and " + std::to_string(texts.size() - shown) + " more";
  return list;
}

std::string groupedDigits(long value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string text = value < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 2138551, seven digits, commas go before indexes 1 and 4.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}
