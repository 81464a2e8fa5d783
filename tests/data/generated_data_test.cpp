// Guards the agreement between the data generator and the viewer's readers:
// every town and border position the generator says it wrote is read back,
// and the shipped files read whole, their only warnings duplicate positions.
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/border_file.h"
#include "data/city_table.h"
#include "data/scene_state.h"
#include "support/scene_test_support.h"

namespace {

class GeneratedData : public ::testing::Test {
 protected:
  void SetUp() override { resetSceneState(); }
  void TearDown() override { resetSceneState(); }
};

// Runs a command and returns what it printed.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pclose(pipe), 0) << command << " failed:\n" << out;
  return out;
}

// Reads both files in `folder`; returns the town count and the border count.
std::pair<std::size_t, std::size_t> readBoth(const std::string& folder) {
  std::vector<cv::Point2f> sites;
  float lonMin, lonMax, latMin, latMax;
  std::size_t towns = 0;
  runIn(folder, [&] {
    readCityTable("villes.csv", sites, lonMin, lonMax, latMin, latMax);
    towns = sites.size();
    readBorderFile("fra.geo.json", sites, lonMin, lonMax, latMin, latMax);
  });
  return {towns, sites.size() - towns};
}

TEST_F(GeneratedData, SyntheticSetsReadBackWhole) {
  for (int towns : {1000, 3000}) {
    SCOPED_TRACE(towns);
    resetSceneState();
    const std::string folder = makeTempFolder();
    const std::string out = outputOf(std::string(RELIEF_PYTHON) + " " + RELIEF_TOOLS +
                                     "/make_data.py synthetic --towns " + std::to_string(towns) +
                                     " --seed 3 --out " + folder);
    std::smatch said;
    ASSERT_TRUE(std::regex_search(out, said, std::regex("wrote (\\d+) towns and (\\d+) border")))
        << out;
    EXPECT_EQ(said[1].str(), std::to_string(towns));
    const auto [read, border] = readBoth(folder);
    EXPECT_EQ(read, static_cast<std::size_t>(towns));
    EXPECT_EQ(std::to_string(border), said[2].str());
  }
}

TEST_F(GeneratedData, ShippedFilesReadWhole) {
  std::ifstream table(std::string(RELIEF_DATA) + "/villes.csv");
  std::size_t lines = 0;
  for (std::string line; std::getline(table, line);) ++lines;
  const auto [towns, border] = readBoth(RELIEF_DATA);
  EXPECT_EQ(towns, lines - 1) << "one town per line after the header";
  EXPECT_EQ(towns, 15270u);
  EXPECT_EQ(border, 3658u);

  // Every warning of the normalisation names one position twice.
  resetSceneState();
  const std::string out = readDataIn(RELIEF_DATA);
  const std::regex warning("WARNING: ([^ ]+) is identical to ([^\\n]+)");
  int warnings = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), warning), end; it != end; ++it) {
    EXPECT_EQ((*it)[1].str(), (*it)[2].str());
    ++warnings;
  }
  EXPECT_EQ(warnings, 11) << "each border ring repeats its first position";
  EXPECT_EQ(facets.size(), towns + border - warnings + 1) << "one cell per site and the seed";
}

}  // namespace
