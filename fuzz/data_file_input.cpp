#include "data_file_input.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "data/data_preparation.h"
#include "mesh/relief_mesh.h"
#include "support/scene_invariants.h"
#include "support/scene_test_support.h"

namespace {

// The folder that holds the input file, made on first use, removed at exit by
// the support code. Only this target's file is ever written there.
const std::string& inputFolder() {
  static const std::string folder = makeTempFolder();
  return folder;
}

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
  std::abort();
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A stop is one line, and names where it happened: the reader's file and
// place, or the later stretch that stopped.
void checkMessage(const std::string& message, const std::string& readerPlace) {
  if (message.find_first_of("\r\n") != std::string::npos) {
    broken("error message of more than one line: " + message);
  }
  for (const char* stop : {"no site: ", "the bounding box of the sites has ",
                           "the Voronoi tessellation failed: ", "cannot allocate "}) {
    if (startsWith(message, stop)) return;
  }
  if (!startsWith(message, readerPlace)) broken("error message without its place: " + message);
}

}  // namespace

void prepareFromBytes(DataFile which, const uint8_t* data, std::size_t size) {
  const bool towns = which == DataFile::townTable;
  const std::string& folder = inputFolder();
  const std::string name = towns ? cityFileName : borderFileName;
  {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) broken("cannot write " + folder + "/" + name);
  }

  resetSceneState();
  bool prepared = false;
  try {
    runIn(folder, readData);
    prepared = true;
  } catch (const std::runtime_error& e) {
    checkMessage(e.what(), name + (towns ? ": row " : ": position "));
  }
  if (prepared) {
    const std::string scene = brokenSceneInvariant();
    if (!scene.empty()) broken(scene);
    updateRepr(1.0f, 1.0f);
    const std::string mesh = brokenMeshInvariant();
    if (!mesh.empty()) broken(mesh);
  }
  resetSceneState();
}
