// The shared body of the fuzz targets: one input is the whole content of one
// data file, which goes through its reader, then the site normalisation and
// the tessellation, exactly as readData chains them. Malformed input may stop
// the chain with std::runtime_error; anything else (a crash, another
// exception, a hang, a broken invariant) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DataFile { townTable, borderFile };

// Writes the bytes to a private temporary file, resets the scene state, runs
// the chain with standard output silenced, checks the outcome and resets the
// scene state again. Aborts on a broken invariant.
void prepareFromBytes(DataFile which, const uint8_t* data, std::size_t size);
