// Texts from files and command lines put into one-line messages: control
// characters (a line break in a file name, a tab in a field) escaped, so that
// every message stays one line on standard error.
#pragma once

#include <string>

// `text` with each control character written as \n, \r, \t or \xNN.
std::string printable(const std::string& text);

// printable(text) of at most its first 40 characters, "..." after a longer
// one: a field's text as a reader's message shows it.
std::string shortened(const std::string& text);

// shortened(text) in double quotes.
std::string quoted(const std::string& text);
