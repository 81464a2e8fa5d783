// Fuzz target: the input is the whole border file; the town table is absent.
#include <cstddef>
#include <cstdint>

#include "data_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  prepareFromBytes(DataFile::borderFile, data, size);
  return 0;
}
