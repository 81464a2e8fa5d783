// Files written whole or not at all: the content goes to a new temporary file
// in the same folder, which is renamed over the file once complete, so a reader
// sees either the old file or the whole new one, and a failure leaves nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Writes the bytes that `encode` puts in its argument to `path`. Returns ""
// once `path` holds them all, else one line "path: cannot be written: reason"
// (the path printable) and leaves no temporary file. `encode` returns "" or
// why it could not make the bytes.
//
// Refused before `encode` runs: a folder ("Is a directory", through a link
// too), a device, FIFO or socket ("not a regular file"), and an existing file
// the caller may not write ("Permission denied", as cp refuses it). The
// temporary file is created new under an unpredictable name and never opened
// through a link. A link at `path`, symbolic or hard, is not followed: the
// name gets the new file and whatever else the link reached keeps its content.
// A replaced file keeps its permission bits; a new one gets those of the
// umask. Every catchable signal that would end the program (Ctrl-C, kill, a
// closed pipe, a timer) waits until the file is whole or removed, then ends
// it as it would have; a file-size limit is a write error ("File too large").
std::string writeWholeFile(const std::string& path,
                           const std::function<std::string(std::string& bytes)>& encode);

// Whether `path` names one of `inputs` (the same device and inode, whatever
// the names; a path that names nothing is none of them).
bool isOneOf(const std::string& path, const std::vector<std::string>& inputs);
