// Guards the border file reader: which numbers the bracket scan picks out of
// the GeoJSON layouts met in practice, how the file may end (not inside a
// position), the conversion to radians, the sunk height of border sites, and
// the malformed pieces (each number the whole text), positions off the Earth
// among them, and a file that holds no position, which is said.
#include "data/border_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/raw_sites.h"
#include "data/scene_state.h"
#include "support/scene_test.h"

namespace {

// Degrees to radians as the reader must do it: through double, rounded to float.
cv::Point2f radians(float lon, float lat) {
  // Both products are taken in double and rounded to float once, at the cast. The tests compare
  // positions exactly, so a product taken in float could differ in the last bit and fail. For
  // example 2.5 degrees gives 0.0436332.
  const double perDegree = 0.017453292519943295;
  return cv::Point2f(static_cast<float>(lon * perDegree), static_cast<float>(lat * perDegree));
}

// The text up to the coordinates holds one "[", the one after "features". A case that appends
// "[[[[1,2]" therefore puts the fifth bracket right before the first longitude, which is where
// reading starts.
const std::string head =
    "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
    "\"geometry\":{\"type\":\"MultiPolygon\",\"coordinates\":";

// What one read leaves behind: the positions in file order and the printed text. The bounding box
// is not kept, so a test sees it through the "lons" and "lats" lines of the text.
struct Border {
  std::vector<cv::Point2f> sites;
  std::string out;
};

// Writes the content as the border file of a new folder and reads it from there. An error thrown
// by the reader passes through to the caller, so this helper suits content that is expected to
// read.
Border readBorder(const std::string& content) {
  const std::string folder = makeTempFolder();
  writeFile(folder, "fra.geo.json", content);
  Border b;
  BoundingBox box;
  b.out = runIn(folder, [&] { readBorderFile("fra.geo.json", b.sites, box); });
  return b;
}

using BorderFile = SceneTest;

struct LayoutCase {
  const char* what;
  std::string content;
  // Held in degrees, as written in the file; the test converts them with radians() before
  // comparing. An empty list means that no position may be stored.
  std::vector<std::pair<float, float>> degrees;  // positions read, in file order
};

// Five opening brackets must go by before a position counts. The first case has four, so nothing
// is read. The Polygon case has one after "features" and three before its first number, so [1,2]
// is used up as the fourth bracket and [3,4], behind the fifth, is the first position read. After
// that the scan takes brackets wherever they stand, which is why a later bbox gives (-1,-2) and
// its remaining numbers are passed over like an elevation.
const std::vector<LayoutCase> layoutCases = {
    {"fewer than five brackets", "{\"coordinates\":[[[1,2],[3,4]]]}", {}},
    {"compact MultiPolygon of two closed rings",
     head + "[[[[1,2],[3,2],[3,4],[1,2]]],[[[5,6],[7,6],[7,8],[5,6]]]]}}]}",
     {{1, 2}, {3, 2}, {3, 4}, {1, 2}, {5, 6}, {7, 6}, {7, 8}, {5, 6}}},
    {"one position per line",
     head + "[[[\n[1.5,2.5],\n[3.5,2.5],\n[1.5,2.5]\n]]]\n}}]}\n",
     {{1.5f, 2.5f}, {3.5f, 2.5f}, {1.5f, 2.5f}}},
    {"elevation as a third number", head + "[[[[1,2,300],[3,4,500]]]]}}]}", {{1, 2}, {3, 4}}},
    {"a leading plus sign", head + "[[[[+1.5,+2],[ +3,4]]]]}}]}", {{1.5f, 2}, {3, 4}}},
    {"white space after commas and after the last bracket",
     head + "[[[[ 1, 2],[\t3,\n4]]]]}}]}",
     {{1, 2}, {3, 4}}},
    {"ends right after the last closing bracket", head + "[[[[1,2],[3,4]", {{1, 2}, {3, 4}}},
    {"ends after closing brackets, braces and line breaks",
     head + "[[[[1,2],[3,4]]]]}}]}\n\n",
     {{1, 2}, {3, 4}}},
    {"a second feature is read on",
     head + "[[[[1,2],[3,4]]]]}},{\"type\":\"Feature\",\"geometry\":{\"type\":\"MultiPolygon\","
            "\"coordinates\":[[[[5,6]]]]}}]}",
     {{1, 2}, {3, 4}, {5, 6}}},
    {"a bbox member after the coordinates reads as a position",
     head + "[[[[1,2],[3,4]]]]},\"bbox\":[-1,-2,3,4]}]}",
     {{1, 2}, {3, 4}, {-1, -2}}},
    {"the bounds of a position on Earth",
     head + "[[[[360,90],[-360,-90],[180.5,-89.999]]]]}}]}",
     {{360, 90}, {-360, -90}, {180.5f, -89.999f}}},
    {"a Polygon loses its first position to the preamble",
     "{\"type\":\"FeatureCollection\",\"features\":[{\"geometry\":{\"type\":\"Polygon\","
     "\"coordinates\":[[[1,2],[3,4],[5,6]]]}}]}",
     {{3, 4}, {5, 6}}},
};

TEST_F(BorderFile, ReadsThePositionsOfEachLayout) {
  for (const LayoutCase& c : layoutCases) {
    SCOPED_TRACE(c.what);
    // The height and colour maps are shared by the whole program, so entries of the case before
    // would otherwise still be there for the checks below.
    resetSceneState();
    const Border b = readBorder(c.content);
    // Stops the test on a wrong count, because the loop below indexes the sites by the expected
    // length.
    ASSERT_EQ(b.sites.size(), c.degrees.size());
    for (std::size_t i = 0; i < c.degrees.size(); ++i) {
      EXPECT_EQ(b.sites[i], radians(c.degrees[i].first, c.degrees[i].second)) << "position " << i;
      // Subscripting adds a zero entry when the position has no height, so a missing height shows
      // up as 0 against -0.25.
      EXPECT_EQ(altitudes[b.sites[i]], -0.25f);
    }
    EXPECT_TRUE(infos2.empty()) << "border sites get no colour value";
  }
}

TEST_F(BorderFile, ConvertsDegreesAndPrintsTheSummary) {
  // The two positions are chosen so that one holds both upper bounds and the other both lower
  // ones: -1 degree gives -0.0174533 and 42.5 degrees give 0.741765.
  const Border b = readBorder(head + "[[[[2.5,51.1],[-1,42.5]]]]}}]}");
  ASSERT_EQ(b.sites.size(), 2u);
  EXPECT_EQ(b.sites[0], radians(2.5f, 51.1f));
  // [2.5,51.1] is the box's top right: x 0.0436332, y 0.891863 to six digits.
  EXPECT_EQ(b.out,
            "Border File read !2\n"
            "  lons:-0.0174533...0.0436332 among 2 / 10000000\n"
            "  lats:0.741765...0.891863 among 2 / 10000000\n");
}

TEST_F(BorderFile, MissingFileLeavesTheBoxAndCountsTheTowns) {
  const std::string folder = makeTempFolder();
  // The two towns alone set the expected box, longitudes 0.1 to 0.2 and latitudes 0.6 to 0.8. The
  // border adds no position, yet the summary says "among 2", since that count includes the sites
  // already read from the table.
  writeFile(folder, "villes.csv", "h\n1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.2;0.6;10;1\n");
  const std::string out = readDataIn(folder);
  // Searches for the border's lines inside the output, because the town table prints its own
  // summary in the same run.
  EXPECT_NE(out.find("Border File read !0\n  lons:0.1...0.2 among 2 / 10000000\n"
                     "  lats:0.6...0.8 among 2 / 10000000\n"),
            std::string::npos)
      << out;
}

TEST_F(BorderFile, BorderVertexOnATownSinksItsCellAndKeepsItsColour) {
  // The first town row holds the very float that the border's degrees convert
  // to; the second widens the box.
  const cv::Point2f shared = radians(2.5f, 45.0f);
  char row[128];
  // Nine significant digits are enough for a float to come back bit for bit from its decimal text.
  // With fewer, the town and the border vertex could end up as different keys and would not meet.
  std::snprintf(row, sizeof row, "1;A;1000;01;%.9g;%.9g;10;1\n", shared.x, shared.y);
  const std::string folder = makeTempFolder();
  // The town at 0,0 is the low corner of the box and the shared position the high one, so after
  // scaling the shared position lies at 900,900. Without the second town the box would have no
  // width.
  writeFile(folder, "villes.csv", std::string("h\n") + row + "2;B;1000;01;0;0;10;1\n");
  writeFile(folder, "fra.geo.json", head + "[[[[2.5,45.0]]]]}}]}");
  const std::string out = readDataIn(folder);
  // The clash is reported in scaled coordinates, so both sides of the message read 900,900.
  EXPECT_NE(out.find("WARNING: 900,900 is identical to 900,900\n"), std::string::npos) << out;
  // The cell at the shared position: the border's height, the town's colour.
  EXPECT_EQ(altitudes[cv::Point2f(900, 900)], -0.25f);
  // The town's colour value is 10 / 1 / 200 = 0.05. Its own height would have been 1000 / 20000 =
  // 0.05 as well, which the border's -0.25 replaces.
  EXPECT_EQ(infos2[cv::Point2f(900, 900)], 0.05f);
}

// One faulty file with the exact error text. Positions are counted from 1, starting after the five
// brackets of the preamble.
struct MalformedCase {
  const char* what;
  std::string content;
  std::string message;
  // Positions in front of the faulty one stay in the caller's vector when the error is thrown;
  // this is how many.
  std::size_t storedBefore;
};

// The longitude text runs from a bracket to the next comma, with directly following brackets
// skipped. A blank ends that skipping, so "[ [5,6]" gives the longitude " [5" and fails. A file
// that ends inside a position is refused even when the digits so far form a number: "[3,4" might
// have been "[3,43.3]". A closing bracket is what proves the latitude complete.
const std::vector<MalformedCase> malformedCases = {
    {"the fifth bracket is the last character", "[[[[[",
     "fra.geo.json: position 1: no longitude after \"[\"", 0},
    {"a piece of only brackets", head + "[[[[1,2],[[,3]]]]}}]}",
     "fra.geo.json: position 2: only \"[\" where a longitude should stand", 1},
    {"text for a longitude", head + "[[[[x1,2]]]]}}]}",
     "fra.geo.json: position 1: no number in longitude \"x1\"", 0},
    {"empty latitude", head + "[[[[1,2],[3,]]]]}}]}",
     "fra.geo.json: position 2: no number in latitude \"\"", 1},
    {"white space between two brackets", head + "[[[[1,2],[3,4]],[ [5,6]]]]}}]}",
     "fra.geo.json: position 3: no number in longitude \" [5\"", 2},
    {"cut short after the longitude", head + "[[[[1,2],[3.5",
     "fra.geo.json: position 2: position cut short by the end of the file", 1},
    {"cut short inside the latitude, which may have lost digits", head + "[[[[1,2],[3,43.3",
     "fra.geo.json: position 2: position cut short by the end of the file", 1},
    {"cut short right after the latitude", head + "[[[[1,2],[3,4",
     "fra.geo.json: position 2: position cut short by the end of the file", 1},
    {"a longitude past a turn", head + "[[[[1,2],[-360.5,2]]]]}}]}",
     "fra.geo.json: position 2: -360.5 is not a longitude in degrees", 1},
    {"a latitude past a pole", head + "[[[[1, 90.01]]]]}}]}",
     "fra.geo.json: position 1: 90.01 is not a latitude in degrees", 0},
    {"a large latitude as written, its exponent too", head + "[[[[1,7.8e7 ]]]]}}]}",
     "fra.geo.json: position 1: 7.8e7 is not a latitude in degrees", 0},
    {"NaN latitude", head + "[[[[1,nan]]]]}}]}",
     "fra.geo.json: position 1: no number in latitude \"nan\"", 0},
    {"an exponent without digits", head + "[[[[1,2],[3e,4]]]]}}]}",
     "fra.geo.json: position 2: no number in longitude \"3e\"", 1},
    {"a hexadecimal latitude", head + "[[[[1,0x1p3]]]]}}]}",
     "fra.geo.json: position 1: no number in latitude \"0x1p3\"", 0},
    {"text after a latitude", head + "[[[[1,2 m]]]]}}]}",
     "fra.geo.json: position 1: no number in latitude \"2 m\"", 0},
    {"longitude out of float range", head + "[[[[1e39,2]]]]}}]}",
     "fra.geo.json: position 1: number out of range in longitude \"1e39\"", 0},
};

TEST_F(BorderFile, MalformedInputStopsWithOneLine) {
  for (const MalformedCase& c : malformedCases) {
    SCOPED_TRACE(c.what);
    resetSceneState();
    const std::string folder = makeTempFolder();
    writeFile(folder, "fra.geo.json", c.content);
    // Declared outside the try block so that what was stored before the throw can still be counted
    // after it.
    std::vector<cv::Point2f> sites;
    BoundingBox box;
    try {
      runIn(folder, [&] { readBorderFile("fra.geo.json", sites, box); });
      // Reached when the reader returns normally, which for these inputs is itself the failure.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(sites.size(), c.storedBefore);
  }
}

// A file that is there and gives no position reads as no border, as a
// missing one does, but standard error says so; a missing file and a border
// say nothing there.
TEST_F(BorderFile, AFileWithoutAPositionIsSaidOnStandardError) {
  // The same line is expected whether the file is empty, too short in brackets or full of NUL
  // bytes: what counts is that it exists and yields no position.
  const std::string said = "fra.geo.json: no position: the map has no sea border\n";
  struct Case {
    const char* what;
    const char* content;  // nullptr: no file
    // The length is given apart from the pointer because the content may hold NUL bytes, at which
    // a plain C string would end.
    std::size_t bytes;
    std::string error;
    std::size_t positions = 0;
  };
  // The table below keeps a pointer into this string, so it has to live as long as the cases do.
  const std::string nul(1 << 20, '\0');
  const Case cases[] = {
      {"a word", "hello", 5, said},
      {"empty", "", 0, said},
      {"fewer than five brackets", "{\"coordinates\":[[[1,2]]]}", 25, said},
      {"a megabyte of NUL", nul.data(), nul.size(), said},
      {"no file", nullptr, 0, ""},
      {"a border", "[[[[[1,2]]]]]", 13, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSceneState();
    const std::string folder = makeTempFolder();
    // A null content leaves the folder without the file, which is the one case with neither a
    // position nor a message.
    if (c.content != nullptr) writeFile(folder, "fra.geo.json", std::string(c.content, c.bytes));
    std::vector<cv::Point2f> sites;
    BoundingBox box;
    // Capturing starts right before the read and ends when the text is fetched below, so each case
    // sees its own messages alone.
    testing::internal::CaptureStderr();
    runIn(folder, [&] { readBorderFile("fra.geo.json", sites, box); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
    EXPECT_EQ(sites.size(), c.positions);
  }
}

}  // namespace
