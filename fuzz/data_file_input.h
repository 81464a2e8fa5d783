// The shared bodies of the fuzz targets: one input is the whole content of one
// data file. The whole-chain targets leave the other file of the pair absent and
// let readData prepare the scene from them as the viewer does, from the file;
// then updateRepr builds the mesh. The parser targets give the bytes to the
// file's reader alone, as a stream, without a file. Malformed input may stop
// the reading with std::runtime_error; anything else (a crash, another
// exception, a hang, a broken invariant) is a finding.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DataFile { townTable, borderFile };

// Writes the bytes into a private temporary folder under the file's name,
// resets the scene state, runs readData there with standard output captured,
// checks the scene and its mesh, and resets the scene state again. Aborts on a
// broken invariant.
void prepareFromBytes(DataFile which, const uint8_t* data, std::size_t size);

// Reads the bytes with the file's reader from a stream, into an empty scene
// state, and checks what it read: each site finite, inside the bounding box and
// stored with its values (a town's height and colour, a border position's sunk
// height), and a stop a one-line message with its place. Aborts on a broken
// invariant.
void parseFromBytes(DataFile which, const uint8_t* data, std::size_t size);
