// Helpers shared by the unit tests: the scene state reset between tests,
// standard output captured while a stretch of the data preparation runs, and
// data files written from strings into a fresh folder and what a folder holds.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <opencv2/core/types.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// Empties the maps and the tessellation, frees the vertex arrays, sets sss to 0,
// and empties the mesh builder's cell mesh.
void resetSceneState();

// Runs `body` with std::cout going to a string, and returns that string.
std::string captureStdout(const std::function<void()>& body);

// A new empty folder under the system's temporary folder.
std::string makeTempFolder();

// The names in `folder`, "." and ".." left out.
std::set<std::string> filesIn(const std::string& folder);

// Writes `content` to `folder`/`name` byte for byte, and returns the path.
std::string writeFile(const std::string& folder, const std::string& name,
                      const std::string& content);

// Runs `body` with `folder` as the working directory (restored afterwards)
// and std::cout captured; returns the output. Exceptions pass through.
std::string runIn(const std::string& folder, const std::function<void()>& body);

// runIn(folder, readData).
std::string readDataIn(const std::string& folder);

// The bytes of a float, for bit-for-bit comparisons.
uint32_t bitsOf(float value);

// A map's entries as the bits of key x, key y and value, in key order.
using MapEntries = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;
MapEntries entriesOf(const std::map<cv::Point2f, float>& map);

// Installs a hand-made tessellation, with the three arrays sized (sss) and
// allocated as the data preparation does, not initialised; returns the
// number of corners. The cell mesh is made from it by takeCellMesh, once the
// caller has put its values in the maps.
int64_t installCells(const std::vector<std::vector<cv::Point2f>>& cells,
                     const std::vector<cv::Point2f>& sites);
