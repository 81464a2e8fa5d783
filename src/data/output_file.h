// Files written whole or not at all: the content goes to a temporary name in
// the same folder, which is renamed over the file once complete, so a reader
// sees either the old file or the whole new one, and a failure leaves nothing.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes `path` through `write`, which gets a binary stream open on the
// temporary name and returns "" or why it failed. Returns "" once `path` holds
// the whole file, else the reason ("No such file or directory", "Is a
// directory", "not a regular file", write's own); no temporary file is left.
// A device, FIFO or socket at `path` is refused (the rename would put a
// regular file in its place). Ctrl-C and the other terminating signals wait
// until the file is whole or removed, then end the program as they would have.
std::string writeWholeFile(const std::string& path,
                           const std::function<std::string(std::FILE*)>& write);
