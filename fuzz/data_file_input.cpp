#include "data_file_input.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/scene_state.h"
#include "data/site_normalisation.h"
#include "data/tessellation.h"
#include "support/scene_test_support.h"

namespace {

// Swallows everything: the readers' summary lines would flood the fuzzer's log.
class DiscardingBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// The folder that holds the input file, made on first use, removed at exit.
const std::string& inputFolder() {
  static const std::string folder = [] {
    std::string made = makeTempFolder();  // removed by the support code at exit
    // Never destroyed: std::cout still flushes into it at exit.
    std::cout.rdbuf(new DiscardingBuffer);
    return made;
  }();
  return folder;
}

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "broken invariant: %s\n", what.c_str());
  std::abort();
}

void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// A stop must be one line, and a reader's must name the file and the place.
void checkMessage(const std::string& message, const std::string& placePrefix) {
  require(!message.empty(), "empty error message");
  require(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos,
          "error message of more than one line: " + message);
  if (!placePrefix.empty()) {
    require(startsWith(message, placePrefix), "error message without its place: " + message);
  }
}

// What a finished data preparation must leave behind.
void checkTessellation(const std::vector<cv::Point2f>& normSites) {
  require(facets.size() == centers.size(), "facets and centers differ in length");
  require(!facets.empty() && facets.size() <= normSites.size(), "cell count out of bounds");
  int64_t corners = 0;
  for (std::size_t i = 0; i < facets.size(); ++i) {
    const cv::Point2f c = centers[i];
    require(c.x >= 80.0f && c.x <= 900.0f && c.y >= 80.0f && c.y <= 900.0f,
            "a cell's site lies outside the scaled square");
    corners += static_cast<int64_t>(facets[i].size());
  }
  require(sss == corners * 36 + 144, "array size does not match the corner count");
  require(g_vertex_buffer_data != nullptr && g_vertex_color_data != nullptr &&
              g_vertex_normal_data != nullptr,
          "a vertex array is missing");
  const float* seaNormals = g_vertex_normal_data + (sss / 4 - 36);
  require(seaNormals[35] == 1.0f && seaNormals[0] == 0.0f, "sea normals are not set");
}

}  // namespace

void prepareFromBytes(DataFile which, const uint8_t* data, std::size_t size) {
  const std::string& folder = inputFolder();
  const std::string townPath = folder + "/villes.csv";
  const std::string borderPath = folder + "/fra.geo.json";
  const std::string& inputPath = which == DataFile::townTable ? townPath : borderPath;
  {
    std::ofstream out(inputPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) broken("cannot write " + inputPath);
  }
  // The other file of the pair is absent, which reads as no site.
  const std::string absent = folder + "/absent";

  resetSceneState();
  const int side = static_cast<int>(w);
  cv::Subdiv2D subdiv(cv::Rect(0, 0, side, side));
  std::vector<cv::Point2f> rawSites;
  float lonMin = 0, lonMax = 0, latMin = 0, latMax = 0;
  const std::string townPrefix = townPath + ": row ";
  const std::string borderPrefix = borderPath + ": position ";
  std::string stage = "reader";
  try {
    if (which == DataFile::townTable) {
      readCityTable(townPath.c_str(), rawSites, lonMin, lonMax, latMin, latMax);
      readBorderFile(absent.c_str(), rawSites, lonMin, lonMax, latMin, latMax);
    } else {
      readCityTable(absent.c_str(), rawSites, lonMin, lonMax, latMin, latMax);
      readBorderFile(borderPath.c_str(), rawSites, lonMin, lonMax, latMin, latMax);
    }
    for (const cv::Point2f& p : rawSites) {
      require(std::isfinite(p.x) && std::isfinite(p.y), "a raw site is not finite");
      require(p.x >= lonMin && p.x <= lonMax && p.y >= latMin && p.y <= latMax,
              "a raw site lies outside the bounding box");
    }
    stage = "normalisation";
    std::vector<cv::Point2f> normSites;
    normaliseSites(rawSites, lonMin, lonMax, latMin, latMax, normSites);
    stage = "tessellation";
    buildTessellation(subdiv, normSites);
    checkTessellation(normSites);
  } catch (const std::runtime_error& e) {
    const std::string& prefix = which == DataFile::townTable ? townPrefix : borderPrefix;
    checkMessage(e.what(), stage == "reader" ? prefix : "");
  }
  resetSceneState();
}
