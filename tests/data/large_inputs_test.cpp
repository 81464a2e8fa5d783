// Guards the readers against data files of many megabytes: a line of 5 MB
// that reads, files of 40 MB holding one field or one number, which stop
// with one line naming the file and the place (the number cut to 40 digits in
// the message), and a million copies of one town, which stop at the box. Each row writes its files
// to a fresh folder and runs readData there, in-process.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scene_test.h"
#include "support/scene_test_support.h"

namespace {

constexpr std::size_t megabyte = 1 << 20;
const std::string header = "id;name;altitude;dept;lon;lat;population;scale\n";
const std::string row2 = "2;B;200;02;0.2;0.9;20;1\n";
// Everything of a compact GeoJSON FeatureCollection up to its coordinates.
const std::string head =
    "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
    "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":";
const std::string tail = "}}]}\n";

// `count` copies of one town row.
std::string copiesOf(const std::string& row, int count) {
  std::string table = header;
  table.reserve(header.size() + row.size() * count);
  for (int k = 0; k < count; ++k) table += row;
  return table;
}

std::string alpsTowns() {
  std::ifstream in(std::string(RELIEF_FIXTURES) + "/alps/villes.csv", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether every line of `expected` occurs in `out`, in this order.
bool inOrder(const std::vector<std::string>& expected, const std::string& out) {
  std::istringstream lines(out);
  std::string line;
  for (const std::string& want : expected) {
    do {
      if (!std::getline(lines, line)) return false;
    } while (line != want);
  }
  return true;
}

using LargeInputs = SceneTest;

TEST_F(LargeInputs, ReadOrStopWithTheirLine) {
  struct Case {
    std::string what;
    std::string towns, border;         // file contents; an empty border is no file
    std::string error;                 // the message when it stops, else empty
    std::vector<std::string> printed;  // lines printed in order when it reads
  };
  const std::vector<Case> cases = {
      {"a very long line: a town name of 5 MB",
       header + "1;" + std::string(5 * megabyte, 'x') + ";100;01;0.1;0.8;10;1\n" + row2,
       "",
       "",
       {"City File read !2 / 10000000", "  lons:0.1...0.2"}},
      {"a very long line: 5 MB of blanks between two border positions",
       alpsTowns(),
       head + "[[[[4.5,44]," + std::string(5 * megabyte, ' ') + "[7.5,46.5]]]]" + tail,
       "",
       {"Border File read !2"}},
      {"a town table of 40 MB holding one field",
       header + std::string(40 * megabyte, '7'),
       "",
       "villes.csv: row 1, field 2: row cut short by the end of the file",
       {}},
      {"a number field of 40 MB",
       header + "1;A;" + std::string(40 * megabyte, '1') + ";01;0.1;0.8;10;1\n",
       "",
       "villes.csv: row 1, field 3: number out of range in \"" + std::string(40, '1') + "...\"",
       {}},
      {"a border file of 40 MB holding one longitude",
       alpsTowns(),
       head + "[[[[" + std::string(40 * megabyte, '1'),
       "fra.geo.json: position 1: position cut short by the end of the file",
       {}},
      {"a million copies of one town west and south of 0: one site, no box to scale it in",
       copiesOf("1;Santiago;570;RM;-1.2363;-0.5836;10;1\n", 1000000),
       "",
       "the bounding box of the sites has zero width: lons -1.2363...-1.2363",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSceneState();
    const std::string folder = makeTempFolder();
    writeFile(folder, "villes.csv", c.towns);
    if (!c.border.empty()) writeFile(folder, "fra.geo.json", c.border);
    if (c.error.empty()) {
      const std::string out = readDataIn(folder);
      EXPECT_TRUE(inOrder(c.printed, out)) << out.substr(0, 2000);
    } else {
      try {
        readDataIn(folder);
        ADD_FAILURE() << "read without an error";
      } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
    }
  }
}

}  // namespace
