// Opening of the files the viewer reads by name from its working folder: the
// two data files and the two shader sources. Only regular files are opened; the
// kind of a path is found with stat first, so a FIFO (whose open blocks until a
// writer comes) or a device (which never ends) is never opened.
#pragma once

#include <fstream>

// Opens the data file `path` into `in`. A path that names nothing, or a folder,
// reads as a missing file: `in` is left closed and failed, and every read from
// it yields nothing. Anything else that is not a readable regular file throws
// std::runtime_error "<path>: not a regular file" or "<path>: cannot be read:
// <the system's reason>".
void openDataFile(const char* path, std::ifstream& in);

// Opens `path` into `in` when it names a regular file that opens, and says
// whether it did; otherwise `in` is left closed and failed.
bool openRegularFile(const char* path, std::ifstream& in);
