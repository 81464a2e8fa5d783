// The shared body of the fuzz targets: one input is the whole content of one
// data file, the other file of the pair is absent, and readData prepares the
// scene from them as the viewer does; then updateRepr builds the mesh.
// Malformed input may stop readData with std::runtime_error; anything else (a
// crash, another exception, a hang, a broken invariant) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DataFile { townTable, borderFile };

// Writes the bytes into a private temporary folder under the file's name,
// resets the scene state, runs readData there with standard output captured,
// checks the scene and its mesh, and resets the scene state again. Aborts on a
// broken invariant.
void prepareFromBytes(DataFile which, const uint8_t* data, std::size_t size);
