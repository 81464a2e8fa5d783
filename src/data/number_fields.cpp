#include "data/number_fields.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::size_t quotedLimit = 40;  // characters of a field shown in a message

[[noreturn]] void fail(const char* problem, const char* label, const std::string& text) {
  throw std::runtime_error(std::string(problem) + " in " + label + quoted(text));
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < quotedLimit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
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
      out += static_cast<char>(c);
    }
  }
  if (text.size() > quotedLimit) out += "...";
  return out + "\"";
}

float floatField(const std::string& text, const char* label, FloatKind kind) {
  float value = 0.0f;
  try {
    value = std::stof(text);
  } catch (const std::invalid_argument&) {
    fail("no number", label, text);
  } catch (const std::out_of_range&) {
    fail("number out of range", label, text);
  }
  if (kind == FloatKind::finite && !std::isfinite(value)) {
    fail("not a finite number", label, text);
  }
  return value;
}

int intField(const std::string& text, const char* label) {
  try {
    return std::stoi(text);
  } catch (const std::invalid_argument&) {
    fail("no number", label, text);
  } catch (const std::out_of_range&) {
    fail("number out of range", label, text);
  }
}
