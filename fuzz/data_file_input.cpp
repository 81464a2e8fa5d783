/*
 * Feeds fuzz bytes through the data preparation as one of its two input files and aborts as soon
 * as a rule of the result is broken. One path writes the bytes to a folder and runs readData and
 * updateRepr on them; the other hands them to a single reader as a stream. In both, a
 * std::runtime_error counts as a proper refusal if checkMessage accepts its text. The scene state
 * is global, so both reset it before and after each input.
 */
#include "data_file_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/raw_sites.h"
#include "data/scene_state.h"
#include "mesh/relief_mesh.h"
#include "scene/data_preparation.h"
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
  // A text shorter than the prefix compares unequal, since compare clamps the count to its length.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A stop is one line, and names where it happened: the reader's file and
// place, or the later stretch that stopped.
void checkMessage(const std::string& message, const std::string& readerPlace) {
  if (message.find_first_of("\r\n") != std::string::npos) {
    broken("error message of more than one line: " + message);
  }
  // These stops carry no file position, so they are accepted before the place is required.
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
    // The block closes the stream before readData opens the file by name; trunc drops the tail of
    // a longer previous input.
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
    // Other exception types are not caught and end the run.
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

void parseFromBytes(DataFile which, const uint8_t* data, std::size_t size) {
  const bool towns = which == DataFile::townTable;
  const char* name = towns ? cityFileName : borderFileName;
  // The bit stays set for the rest of the process.
  std::cout.setstate(std::ios::badbit);  // the summary lines would cost more than the reading

  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<cv::Point2f> sites;
  BoundingBox box;
  resetSceneState();
  try {
    if (towns) {
      readCityTable(in, name, sites, box);
    } else {
      readBorderFile(in, name, sites, box);
    }
  } catch (const std::runtime_error& e) {
    checkMessage(e.what(), std::string(name) + (towns ? ": row " : ": position "));
  }
  // This also runs after a refusal, so sites stored before the stop must keep the rules too.
  for (const cv::Point2f& p : sites) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) broken("a site that is not finite");
    // Edges count as inside: a lone site at longitude 2 has lonMin = lonMax = 2 and passes.
    if (box.empty || p.x < box.lonMin || p.x > box.lonMax || p.y < box.latMin || p.y > box.latMax) {
      broken("a site outside the bounding box");
    }
    if (altitudes.count(p) == 0) broken("a site without its height");
    if (towns && infos2.count(p) == 0) broken("a town without its colour value");
    // Exact comparison works because -0.25 has an exact binary value.
    if (!towns && altitudes.at(p) != -0.25f) broken("a border position not sunk to -0.25");
  }
  resetSceneState();
}
