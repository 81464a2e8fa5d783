// Guards the town table reader: how rows end (line breaks, end of file, CRLF),
// which texts convert to which numbers (each number field the whole text),
// the altitude and colour arithmetic, which row wins at a repeated position,
// the row cap, the summary lines, and one clear message for each kind of
// malformed input, the same in every field, positions off the Earth and
// altitudes past 100 km among them.
#include "data/city_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/scene_state.h"
#include "io/message_text.h"
#include "support/scene_test.h"

namespace {

// A header naming the eight columns. Other cases use just "h" and read equally well, so the
// columns go by their place and not by these names.
const std::string header = "id;name;altitude;dept;lon;lat;population;scale\n";

// The sites in file order and the printed summary of one read. Heights and colour values are not
// here: the reader puts them in the shared maps, where the tests look them up.
struct Table {
  std::vector<cv::Point2f> sites;
  std::string out;
};

// Reads `content` as villes.csv from a fresh folder.
Table readTable(const std::string& content, int32_t cap = maxCities) {
  const std::string folder = makeTempFolder();
  writeFile(folder, "villes.csv", content);
  Table t;
  // The box is local and dropped; the tests check its bounds through the summary lines in the
  // returned text.
  BoundingBox box;
  t.out = runIn(folder, [&] { readCityTable("villes.csv", t.sites, box, cap); });
  return t;
}

using CityTable = SceneTest;

// An entry the reader must leave in both maps: its key as stored (the sign of
// a zero included) and its two values.
struct Stored {
  // Since -0 and 0 compare equal, a lookup finds the entry with either sign. Only a comparison of
  // bits shows which of the two was stored.
  cv::Point2f key;
  // The height is the altitude divided by 20000, the colour value field 7 over field 8, divided by
  // 200. An altitude of 100 with 10 over 1 gives 0.005 and 0.05.
  float height, colour;
};

// One table that must read without error. The summary is compared whole, so spacing, digits and
// line breaks are part of what is guarded.
struct ReadCase {
  const char* what;
  std::string content;
  std::vector<cv::Point2f> sites;   // in file order
  std::string summary;              // the three lines, exactly
  // Left empty, the contents of the maps are not looked at for that case, beyond the check that
  // both have the same size.
  std::vector<Stored> stored = {};  // map entries to check, all of them when given
  // The row limit handed to the reader, which also appears after the slash in the summary's first
  // line.
  int32_t cap = maxCities;
};

// `rows` rows at one position whose x alternates between -0 and 0, row k with
// altitude k and colour value k / 200: the first row's key and the last row's
// values must stay. More than 16 rows, where a sort that is not stable
// reorders equal keys.
std::string rowsAtOnePosition(int rows) {
  std::string table = header;
  // Row 1 is odd and so writes "-0", which makes -0 the key that must survive. With 40 rows the
  // last one leaves the height 40 / 20000 = 0.002 and the colour value 40 / 200 = 0.2.
  for (int k = 1; k <= rows; ++k) {
    table += std::to_string(k) + ";A;" + std::to_string(k) + ";01;" + (k % 2 == 1 ? "-0" : "0") +
             ";0.5;" + std::to_string(k) + ";1\n";
  }
  return table;
}

// A few rules show in the expected texts. With no town the box prints as 10...0, its low bound
// above its high one; the first town has to replace both, or the all-negative table would show 0
// as its upper bound. The cap is exclusive: a cap of 2 stores one row. Field 8 ends at a semicolon
// or a line break, and whatever follows it on the line is skipped, while a line break inside a
// text field does not end the row.
const std::vector<ReadCase> readCases = {
    {"last row ends at the end of the file",
     header + "1;A;100;01;0.1;0.8;10;1\n2;B;200;02;0.2;0.9;20;1",
     {{0.1f, 0.8f}, {0.2f, 0.9f}},
     "City File read !2 / 10000000\n  lons:0.1...0.2\n  lats:0.8...0.9\n"},
    {"line break after the last row ends the reading quietly",
     header + "1;A;100;01;0.1;0.8;10;1\n2;B;200;02;0.2;0.9;20;1\n",
     {{0.1f, 0.8f}, {0.2f, 0.9f}},
     "City File read !2 / 10000000\n  lons:0.1...0.2\n  lats:0.8...0.9\n"},
    {"blank lines after the last row",
     header + "1;A;100;01;0.1;0.8;10;1\n\n\r\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n"},
    {"header only, no line break",
     "id;name;altitude",
     {},
     "City File read !0 / 10000000\n  lons:10...0\n  lats:10...0\n"},
    {"header only, with its line break",
     header,
     {},
     "City File read !0 / 10000000\n  lons:10...0\n  lats:10...0\n"},
    {"empty file", "", {}, "City File read !0 / 10000000\n  lons:10...0\n  lats:10...0\n"},
    {"CRLF line ends",
     "h\r\n1;A;100;01;0.1;0.8;10;1\r\n2;B;200;02;0.2;0.9;20;1\r\n",
     {{0.1f, 0.8f}, {0.2f, 0.9f}},
     "City File read !2 / 10000000\n  lons:0.1...0.2\n  lats:0.8...0.9\n"},
    {"ten fields: fields 9 and 10 are ignored",
     header + "1;A;100;01;0.1;0.8;10;1;x;y\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n"},
    {"a million fields after field 8 are ignored",
     header + "1;A;100;01;0.1;0.8;10;1" + std::string(2000000, ';') + "\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n"},
    {"blanks around each number, a CR before the line break",
     header + "1;A; 100 ;01;\t0.1 ; 0.8\t; 10 ; 1 \r\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n"},
    {"the altitude's bounds, 100 km either way",
     header + "1;A;1e5;01;0.1;0.8;10;1\n2;B;-100000;01;0.2;0.8;10;1\n",
     {{0.1f, 0.8f}, {0.2f, 0.8f}},
     "City File read !2 / 10000000\n  lons:0.1...0.2\n  lats:0.8...0.8\n",
     {{{0.1f, 0.8f}, 5.0f, 0.05f}, {{0.2f, 0.8f}, -5.0f, 0.05f}}},
    {"line break inside a text field is an ordinary character",
     header + "1;two\nlines;100;01;0.1;0.8;10;1\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n"},
    {"all coordinates negative: the box spans the towns alone, not 0",
     header + "1;A;100;01;-0.5;-0.25;10;1\n2;B;100;01;-0.1;-0.75;10;1\n",
     {{-0.5f, -0.25f}, {-0.1f, -0.75f}},
     "City File read !2 / 10000000\n  lons:-0.5...-0.1\n  lats:-0.75...-0.25\n"},
    {"repeated position: both rows are sites, the later row's values stay",
     header + "1;A;100;01;0.1;0.8;10;1\n2;B;300;02;0.1;0.8;30;1\n",
     {{0.1f, 0.8f}, {0.1f, 0.8f}},
     "City File read !2 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n",
     {{{0.1f, 0.8f}, 0.015f, 0.15f}}},
    {"forty rows at one position, -0 first then 0: the first key and bounds, the last values",
     rowsAtOnePosition(40),
     std::vector<cv::Point2f>(40, {0.0f, 0.5f}),
     "City File read !40 / 10000000\n  lons:-0...-0\n  lats:0.5...0.5\n",
     {{{-0.0f, 0.5f}, 0.002f, 0.2f}}},
    {"a leading plus sign before each number",
     header + "1;A;+100;01;+0.1;+.8;+3;+2\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 10000000\n  lons:0.1...0.1\n  lats:0.8...0.8\n",
     {{{0.1f, 0.8f}, 0.005f, 0.0075f}}},
    {"a cap of 2 stores the first row only; the rows after it are read",
     header + "1;A;100;01;0.1;0.8;10;1\n2;B;200;02;0.2;0.9;20;1\n3;C;300;03;0.3;0.7;30;1\n",
     {{0.1f, 0.8f}},
     "City File read !1 / 2\n  lons:0.1...0.1\n  lats:0.8...0.8\n",
     {{{0.1f, 0.8f}, 0.005f, 0.05f}},
     2},
    {"the bounds of a position on Earth, as floats: 2 pi and pi / 2 rounded up",
     header + "1;A;1;01;6.2831854;1.5707964;1;1\n2;B;1;01;-6.2831854;-1.5707964;1;1\n",
     {{6.2831854f, 1.5707964f}, {-6.2831854f, -1.5707964f}},
     "City File read !2 / 10000000\n  lons:-6.28319...6.28319\n  lats:-1.5708...1.5708\n"},
    {"small numbers print in scientific notation",
     header + "1;A;100;01;0.00001;0.0523598776;10;1\n",
     {{0.00001f, 0.0523598776f}},
     "City File read !1 / 10000000\n  lons:1e-05...1e-05\n  lats:0.0523599...0.0523599\n"},
};

TEST_F(CityTable, ReadsRowsAndPrintsSummary) {
  for (const ReadCase& c : readCases) {
    SCOPED_TRACE(c.what);
    // The maps outlive a read, so without this the size checks below would count the towns of
    // earlier cases.
    resetSceneState();
    // The content already includes its header here, unlike in the malformed cases further down,
    // since some of these cases are about the header itself.
    const Table t = readTable(c.content, c.cap);
    ASSERT_EQ(t.sites.size(), c.sites.size());
    for (std::size_t i = 0; i < c.sites.size(); ++i) {
      // This is float equality, under which -0 equals 0. That is why the forty-row case can list
      // 40 sites of {0, 0.5} although half of its rows write -0.
      EXPECT_EQ(t.sites[i], c.sites[i]) << "site " << i;
    }
    EXPECT_EQ(t.out, c.summary);
    // A town puts its height and its colour value under the same position, so the two maps grow
    // together, also when positions repeat.
    EXPECT_EQ(altitudes.size(), infos2.size());
    if (c.stored.empty()) continue;
    // Repeated positions share one entry: forty rows give 40 sites but a map of size 1.
    EXPECT_EQ(altitudes.size(), c.stored.size());
    for (const Stored& e : c.stored) {
      // Looks up with find and not by subscript, which would add a missing entry and could not
      // show the stored key, needed for the sign check below.
      const auto height = altitudes.find(e.key);
      const auto colour = infos2.find(e.key);
      // Has to stop the test at a missing entry, because the lines below read through both
      // iterators.
      ASSERT_TRUE(height != altitudes.end() && colour != infos2.end());
      EXPECT_EQ(bitsOf(height->first.x), bitsOf(e.key.x)) << "the first row's key stays";
      EXPECT_EQ(bitsOf(colour->first.x), bitsOf(e.key.x)) << "the first row's key stays";
      EXPECT_EQ(bitsOf(height->second), bitsOf(e.height)) << "the last row's height stays";
      EXPECT_EQ(bitsOf(colour->second), bitsOf(e.colour)) << "the last row's colour stays";
    }
  }
}

TEST_F(CityTable, MissingFileGivesNoTown) {
  const std::string folder = makeTempFolder();
  std::vector<cv::Point2f> sites;
  BoundingBox box;
  // No file is written to the folder. The reader is expected to return normally with the same
  // summary as for an empty file, not to throw.
  const std::string out = runIn(folder, [&] { readCityTable("villes.csv", sites, box); });
  EXPECT_TRUE(sites.empty());
  EXPECT_EQ(out, "City File read !0 / 10000000\n  lons:10...0\n  lats:10...0\n");
}

TEST_F(CityTable, AltitudeAndColourArithmetic) {
  // Town A has the quotient 3 / 2 = 1.5, exact in a float, so 1.5 / 200 gives 0.0075. Town B has 1
  // / 3, which a float cannot hold exactly, so its result depends on where the rounding takes
  // place.
  readTable(header + "1;A;1000;01;0.1;0.8;3;2\n2;B;7;02;0.3;0.7;1;3\n");
  // A / 20000 and (n / d) / 200: the float quotient widened, divided in double.
  EXPECT_EQ(bitsOf(altitudes[cv::Point2f(0.1f, 0.8f)]), bitsOf(0.05f));
  EXPECT_EQ(bitsOf(infos2[cv::Point2f(0.1f, 0.8f)]), bitsOf(0.0075f));
  // The first rounding: the quotient is formed as a float. The expected value then widens it and
  // divides by 200 in double, so a reader that did the whole sum in one precision could miss it by
  // a bit.
  const float third = 1.0f / 3.0f;
  EXPECT_EQ(bitsOf(infos2[cv::Point2f(0.3f, 0.7f)]),
            bitsOf(static_cast<float>(static_cast<double>(third) / 200.0)));
  // The altitude is rounded once, after a division in double: 7 / 20000 = 0.00035.
  EXPECT_EQ(bitsOf(altitudes[cv::Point2f(0.3f, 0.7f)]), bitsOf(static_cast<float>(7.0 / 20000.0)));
}

// The integer field holds a whole number however it is written.
TEST_F(CityTable, IntegerFieldTakesAnyWrittenFormOfAWholeNumber) {
  // The whole number a text stands for is checked by way of the colour value, since the reader
  // does not hand out the field itself.
  struct Case {
    const char* text;
    int n;
  };
  // The value decides, not the spelling: "1.2e1" and "120e-1" are both 12 and pass, and "012" is
  // decimal 12, not octal 10. The last two are the ends of the 32-bit range.
  const Case cases[] = {{" 42", 42},
                        {"012", 12},
                        {"-3", -3},
                        {"+42", 42},
                        {"1.2e1", 12},
                        {"120e-1", 12},
                        {"2147483647", INT32_MAX},
                        {"-2147483648", INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    resetSceneState();
    // Altitude 0 and denominator 1 keep the other fields out of the result, so the colour value is
    // simply n / 200.
    readTable(header + "1;A;0;01;0.1;0.8;" + c.text + ";1\n");
    // Goes through the same conversions as the reader. They matter at the ends of the range:
    // 2147483647 becomes 2147483648 when turned into a float.
    EXPECT_EQ(infos2[cv::Point2f(0.1f, 0.8f)],
              static_cast<float>(static_cast<double>(static_cast<float>(c.n)) / 200.0));
  }
}

// A number field is one number, the whole field: a text that is not is the
// same fault with the same message in every number field, never its prefix
// read as the number (3abc as 3, -0.<NUL>5 as -0, 0x10 as 0).
TEST_F(CityTable, EveryNumberFieldIsTheWholeTextWithOneMessagePerFault) {
  // The text with the NUL needs its length, 5, or it would end at the NUL; its literal is split
  // because "\05" would read as a single octal escape. "0.8," and "0.8 ,5" hold a comma behind a
  // number that already has its point, and must give the plain message, not the one about a
  // decimal comma.
  const std::string notNumbers[] = {"3abc",
                                    "3e",
                                    "0x10",
                                    "0x1p3",
                                    std::string("-0.\0"
                                                "5",
                                                5),
                                    "inf",
                                    "nan",
                                    "1 2",
                                    "0.8,",
                                    "0.8 ,5",
                                    "0.8 km",
                                    "0.8e0,",
                                    "+",
                                    ".",
                                    "--1"};
  // The number fields counted from 1: altitude, longitude, latitude and the two parts of the
  // colour quotient. Fields 1, 2 and 4 are text and take no part.
  for (int field : {3, 5, 6, 7, 8}) {
    for (const std::string& text : notNumbers) {
      SCOPED_TRACE("field " + std::to_string(field) + ": " + text);
      // A row that would read without error, so the one field replaced below is the sole cause of
      // the message.
      std::string fields[8] = {"1", "A", "0", "01", "0.1", "0.8", "10", "1"};
      // Fields are counted from 1 in the messages and from 0 in the array.
      fields[field - 1] = text;
      std::string row;
      for (const std::string& f : fields) row += f + ";";
      // The loop leaves a semicolon after the eighth field too; turning it into the line break
      // ends the row there.
      row.back() = '\n';
      resetSceneState();
      try {
        readTable(header + row);
        ADD_FAILURE() << "read";
      } catch (const std::runtime_error& e) {
        // The expected text goes through quoted(), so bytes such as the NUL appear escaped in the
        // same form as in the error.
        EXPECT_EQ(std::string(e.what()), "villes.csv: row 1, field " + std::to_string(field) +
                                             ": no number in " + quoted(text));
      }
    }
  }
}

// One table that must be refused, with the error it must give. Rows are counted from 1 after the
// header.
struct MalformedCase {
  const char* what;
  // The test puts the header in front, so the first line here is row 1 of the messages.
  std::string rows;     // after the header
  std::string message;  // the whole text of the error
  // Rows before the faulty one that were already stored; they stay in the caller's vector after
  // the throw.
  std::size_t storedBefore;
  // Lowered in one case, to show that rows beyond the limit are still checked: with a cap of 2 one
  // row is stored, yet the bad longitude in row 3 stops the read.
  int32_t cap = maxCities;
};

// A short row borrows from the next line, because a field before the eighth ends at a semicolon
// alone: after "0.8" the text runs on to "0.8\n2". Degrees are caught by the latitude: 2.35 passes
// as a longitude in radians, 48.85 exceeds pi / 2. The quotient 2000000000 / 1e-30 is 2e39, beyond
// the largest float of about 3.4e38; that message names the row without a field, since two fields
// make the value. Quoted texts are cut after 40 characters, as with the tab and 39 letters.
const std::vector<MalformedCase> malformedCases = {
    {"text in a coordinate", "1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.1;abc;10;1\n",
     "villes.csv: row 2, field 6: no number in \"abc\"", 1},
    {"empty altitude", "1;A;;01;0.1;0.8;10;1\n", "villes.csv: row 1, field 3: no number in \"\"",
     0},
    {"integer out of range", "1;A;1;01;0.1;0.8;99999999999;1\n",
     "villes.csv: row 1, field 7: number out of range in \"99999999999\"", 0},
    {"float out of range", "1;A;1;01;0.1;0.8;1;1e40\n",
     "villes.csv: row 1, field 8: number out of range in \"1e40\"", 0},
    {"NaN longitude", "1;A;1;01;nan;0.8;1;1\n", "villes.csv: row 1, field 5: no number in \"nan\"",
     0},
    {"infinite latitude", "1;A;1;01;0.1;-inf;1;1\n",
     "villes.csv: row 1, field 6: no number in \"-inf\"", 0},
    {"last row cut short", "1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.2",
     "villes.csv: row 2, field 6: row cut short by the end of the file", 1},
    {"field 8 missing at the end", "1;A;100;01;0.1;0.8;10;",
     "villes.csv: row 1, field 8: row cut short by the end of the file", 0},
    {"row with too few fields takes the next line's",
     "1;A;100;01;0.1;0.8\n2;B;100;01;0.2;0.9;10;1\n",
     "villes.csv: row 1, field 6: no number in \"0.8\\n2\"", 0},
    {"decimal comma in a coordinate", "1;A;100;01;0,1;0.8;10;1\n",
     "villes.csv: row 1, field 5: decimal comma in \"0,1\": write 0.1", 0},
    {"decimal comma after rows that read",
     "1;A;100;01;0.1;0.8;10;1\n2;B;100;01;0.2; -0,0523\r;10;1\n",
     "villes.csv: row 2, field 6: decimal comma in \" -0,0523\\r\": write -0.0523", 1},
    {"decimal comma in the altitude", "1;A;1,5;01;0.1;0.8;10;1\n",
     "villes.csv: row 1, field 3: decimal comma in \"1,5\": write 1.5", 0},
    {"decimal comma in the numerator", "1;A;1;01;0.1;0.8;10,5;1\n",
     "villes.csv: row 1, field 7: decimal comma in \"10,5\": write 10.5", 0},
    {"decimal comma in the denominator, before its line break", "1;A;1;01;0.1;0.8;10;11,8\r\n",
     "villes.csv: row 1, field 8: decimal comma in \"11,8\\r\": write 11.8", 0},
    {"only the first comma of a number shows", "1;A;1;01;0.1;0.8;10;1,5,7\n",
     "villes.csv: row 1, field 8: decimal comma in \"1,5,7\": write 1.5", 0},
    {"NaN altitude", "1;A;100;01;0.1;0.8;10;1\n2;B;nan;01;0.2;0.9;10;1\n",
     "villes.csv: row 2, field 3: no number in \"nan\"", 1},
    {"infinite altitude", "1;A;-INF;01;0.1;0.8;10;1\n",
     "villes.csv: row 1, field 3: no number in \"-INF\"", 0},
    {"zero denominator", "1;A;0;01;0.1;0.8;5;0\n",
     "villes.csv: row 1: colour value 5 / 0 is not a finite number", 0},
    {"zero over zero, the values as read", "1;A;0;01;0.1;0.8;0;-0.0e3\r\n",
     "villes.csv: row 1: colour value 0 / -0 is not a finite number", 0},
    {"NaN denominator", "1;A;0;01;0.1;0.8;5;nan\n",
     "villes.csv: row 1, field 8: no number in \"nan\"", 0},
    {"a population with a fraction", "1;A;0;01;0.1;0.8;+0.1;1\n",
     "villes.csv: row 1, field 7: not a whole number in \"+0.1\"", 0},
    {"a population past an integer", "1;A;0;01;0.1;0.8;1e39;1\n",
     "villes.csv: row 1, field 7: number out of range in \"1e39\"", 0},
    {"a population too small to be whole", "1;A;0;01;0.1;0.8;1e-400;1\n",
     "villes.csv: row 1, field 7: not a whole number in \"1e-400\"", 0},
    {"a float that rounds to zero", "1;A;0;01;0.1;0.8;1;1e-400\n",
     "villes.csv: row 1, field 8: number out of range in \"1e-400\"", 0},
    {"a town 3e38 m high", "1;A;0;01;0.1;0.8;1;1\n2;B;3e38;01;0.2;0.8;1;1\n",
     "villes.csv: row 2, field 3: 3e38 is not an altitude from -100000 to 100000 m", 1},
    {"just below the lowest altitude", "1;A;-100001;01;0.1;0.8;1;1\n",
     "villes.csv: row 1, field 3: -100001 is not an altitude from -100000 to 100000 m", 0},
    {"a NUL inside a longitude",
     std::string("1;A;0;01;-0.\0"
                 "123;0.8;1;1\n",
                 25),
     "villes.csv: row 1, field 5: no number in \"-0.\\x00123\"", 0},
    {"a quotient past float range", "1;A;0;01;0.1;0.8;1;1\n2;B;0;01;0.2;0.8;2000000000;1e-30\n",
     "villes.csv: row 2: colour value 2000000000 / 1e-30 is not a finite number", 1},
    {"a longitude past a turn, as found by probing",
     "1;A;1;01;0.1;0.8;1;1\n;;26;;-271592;0;999;11.8\n",
     "villes.csv: row 2, field 5: -271592 is not a longitude in radians", 1},
    {"a latitude past a pole", "1;A;1;01;0.1; 78613305\r;1;1\n",
     "villes.csv: row 1, field 6: 78613305 is not a latitude in radians", 0},
    {"just past the float bound of 2 pi", "1;A;1;01;6.2831858;0;1;1\n",
     "villes.csv: row 1, field 5: 6.2831858 is not a longitude in radians", 0},
    {"just past the float bound of pi / 2", "1;A;1;01;0;-1.5707965e0;1;1\n",
     "villes.csv: row 1, field 6: -1.5707965e0 is not a latitude in radians", 0},
    {"a longitude in degrees", "1;A;1;01;2.35;48.85;1;1\n",
     "villes.csv: row 1, field 6: 48.85 is not a latitude in radians", 0},
    {"a long number is cut in the message",
     "1;A;1;01;1" + std::string(37, '0') + ".000000000;0;1;1\n",
     "villes.csv: row 1, field 5: 1" + std::string(37, '0') + ".0... is not a longitude in radians",
     0},
    {"control characters are escaped and long texts cut",
     "1;A;1;01;0.1;\t" + std::string(100, 'z') + ";1;1\n",
     "villes.csv: row 1, field 6: no number in \"\\t" + std::string(39, 'z') + "...\"", 0},
    {"rows past the cap are still converted",
     "1;A;100;01;0.1;0.8;10;1\n2;B;200;02;0.2;0.9;20;1\n3;C;300;03;x;0.7;30;1\n",
     "villes.csv: row 3, field 5: no number in \"x\"", 1, 2},
};

TEST_F(CityTable, MalformedInputStopsWithOneLine) {
  for (const MalformedCase& c : malformedCases) {
    SCOPED_TRACE(c.what);
    // Clears the towns that the case before stored ahead of its faulty row.
    resetSceneState();
    const std::string folder = makeTempFolder();
    writeFile(folder, "villes.csv", header + c.rows);
    // Kept outside the try block, since the number of sites is checked after the error has been
    // caught.
    std::vector<cv::Point2f> sites;
    BoundingBox box;
    std::string out;
    try {
      // The output is assigned only if the read returns, so it serves just the failure message
      // below; when the reader throws, it stays empty.
      out = runIn(folder, [&] { readCityTable("villes.csv", sites, box, c.cap); });
      ADD_FAILURE() << "no error; printed: " << out;
    } catch (const std::runtime_error& e) {
      // Compares the whole text, so the file name, the row, the field and the quoted value are all
      // held to the exact wording.
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Checks that the failing row itself was not stored and that the rows before it were not taken
    // back.
    EXPECT_EQ(sites.size(), c.storedBefore);
  }
}

// The shipped table as a spreadsheet with French settings saves it: every
// decimal point of the rows a comma. It used to read as towns all at 0.
TEST_F(CityTable, ShippedTableWithDecimalCommasStopsAtItsFirstNumber) {
  // Opened in binary so that the line ends reach the test exactly as they are in the table.
  std::ifstream shipped(std::string(RELIEF_DATA) + "/villes.csv", std::ios::binary);
  std::string headerLine, rows;
  // The header is taken off first, so the replacement below touches the rows alone.
  std::getline(shipped, headerLine);
  rows.assign(std::istreambuf_iterator<char>(shipped), std::istreambuf_iterator<char>());
  // If the data folder were missing or the table had no rows, the stream would give an empty text
  // and the read below would meet no comma; this stops with a clearer cause.
  ASSERT_FALSE(rows.empty());
  // Replaces a point only where it stands between two digits, so 0.0309377 becomes 0,0309377 while
  // a point next to a letter or a blank stays.
  rows = std::regex_replace(rows, std::regex("([0-9])\\.([0-9])"), "$1,$2");
  const std::string folder = makeTempFolder();
  // getline removed the line break after the header, so it is put back here; without it the first
  // row would become part of the header.
  writeFile(folder, "villes.csv", headerLine + "\n" + rows);
  // The border file is copied unchanged, so the folder holds both inputs of a full read and the
  // altered table is the one thing that can stop it.
  std::ifstream border(std::string(RELIEF_DATA) + "/fra.geo.json", std::ios::binary);
  writeFile(folder, "fra.geo.json",
            std::string(std::istreambuf_iterator<char>(border), std::istreambuf_iterator<char>()));
  // Kept for the failure message: if the shipped data change, the first row shows which number the
  // expected text should quote.
  const std::string firstRow = rows.substr(0, rows.find('\n'));
  try {
    // Runs the full read of a folder, not the table reader alone, to show that the error comes out
    // through it as well.
    readDataIn(folder);
    ADD_FAILURE() << "the table read";
  } catch (const std::runtime_error& e) {
    // The error names field 5, so the first row's altitude in field 3 was read without complaint:
    // it has no decimal part that the replacement could have changed. The longitude is the first
    // number with a comma, and the message offers it with a point.
    EXPECT_EQ(std::string(e.what()),
              "villes.csv: row 1, field 5: decimal comma in \"0,0309377\": write 0.0309377")
        << "first row: " << firstRow;
  }
}

}  // namespace
