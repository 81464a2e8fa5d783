// Guards the agreement between the data generator and the viewer's readers:
// every town and border position the generator says it wrote is read back,
// and the shipped files read whole, with their known counts and warnings.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "data/scene_state.h"
#include "support/scene_test.h"
#include "support/synthetic_data.h"

namespace {

using GeneratedData = SceneTest;

// The counts in the two readers' summaries, and the duplicate warnings.
struct Counts {
  std::size_t towns, border, warnings;
};

Counts countsIn(const std::string& out) {
  std::smatch town, border;
  EXPECT_TRUE(std::regex_search(out, town, std::regex("City File read !(\\d+) / ")) &&
              std::regex_search(out, border, std::regex("Border File read !(\\d+)\n")))
      << out;
  std::size_t warnings = 0;
  const std::regex warning("WARNING: ([^ ]+) is identical to ([^\\n]+)");
  for (std::sregex_iterator it(out.begin(), out.end(), warning), end; it != end; ++it) {
    EXPECT_EQ((*it)[1].str(), (*it)[2].str()) << "a warning names one position twice";
    ++warnings;
  }
  return {std::stoul(town[1].str()), std::stoul(border[1].str()), warnings};
}

TEST_F(GeneratedData, SyntheticSetsReadBackWhole) {
  for (int towns : {1000, 3000}) {
    SCOPED_TRACE(towns);
    resetSceneState();
    const SyntheticSet set = makeSyntheticSet(towns, 3);
    EXPECT_EQ(set.towns, static_cast<std::size_t>(towns));
    const Counts read = countsIn(readDataIn(set.folder));
    EXPECT_EQ(read.towns, set.towns);
    EXPECT_EQ(read.border, set.border);
  }
}

TEST_F(GeneratedData, ShippedFilesReadWhole) {
  const Counts read = countsIn(readDataIn(RELIEF_DATA));
  EXPECT_EQ(read.towns, 15270u);
  EXPECT_EQ(read.border, 3658u);
  EXPECT_EQ(read.warnings, 11u);
  EXPECT_EQ(facets.size(), 15270u + 3658u - 11u + 1u) << "one cell per site and the seed";
}

}  // namespace
