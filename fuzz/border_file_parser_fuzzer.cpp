// Fuzz target: the input is the whole border file, given to its reader as a stream
// (no file, no tessellation), so that the parser is explored at its own speed.
#include <cstddef>
#include <cstdint>

#include "data_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  parseFromBytes(DataFile::borderFile, data, size);
  return 0;
}
