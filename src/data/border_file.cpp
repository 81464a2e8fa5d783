#include "data/border_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>

#include "data/number_fields.h"
#include "data/scene_state.h"
#include "io/data_file.h"

namespace {

constexpr double radiansPerDegree = 0.017453292519943295;  // pi / 180

// A position on Earth in degrees: a longitude within one turn either way, a
// latitude from pole to pole.
constexpr float longitudeLimit = 360.0f;
constexpr float latitudeLimit = 90.0f;

// Skips everything up to and including the next "[" (or to the end of the file).
void skipPastBracket(std::istream& in) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '[');
}

// Degrees to radians: widened to double, multiplied, rounded back to float.
float toRadians(float degrees) {
  return static_cast<float>(static_cast<double>(degrees) * radiansPerDegree);
}

}  // namespace

void readBorderFile(const char* path, std::vector<cv::Point2f>& rawSites, BoundingBox& box) {
  std::ifstream in;
  openDataFile(path, in);
  readBorderFile(in, path, rawSites, box);
}

void readBorderFile(std::istream& in, const char* name, std::vector<cv::Point2f>& rawSites,
                    BoundingBox& box) {
  const bool there = !in.fail();  // a missing file is no border and is not said
  // The preamble: in a FeatureCollection of one MultiPolygon, the features
  // array and the four brackets that open the coordinates.
  for (int i = 0; i < 5; ++i) skipPastBracket(in);

  int32_t counter = 0;
  std::string piece, latitudeText;
  try {
    while (in.good()) {
      std::getline(in, piece, ',');
      // The brackets that open further rings, polygons and features stand in
      // front of the longitude; the look-up stops at the end of the piece.
      std::size_t start = 0;
      while (start < piece.size() && piece[start] == '[') ++start;
      if (start == piece.size()) {
        throw std::runtime_error(piece.empty() ? "no longitude after \"[\""
                                               : "only \"[\" where a longitude should stand");
      }
      // A latitude that the end of the file cuts off before its "]" may have
      // lost digits.
      std::getline(in, latitudeText, ']');
      if (!in.good()) throw std::runtime_error("position cut short by the end of the file");
      skipPastBracket(in);

      // A third value after the latitude, an elevation, is left out.
      latitudeText.erase(std::min(latitudeText.find(','), latitudeText.size()));
      const float lon = boundedField(piece.substr(start), "longitude ", longitudeLimit,
                                     "not a longitude in degrees");
      const float lat =
          boundedField(latitudeText, "latitude ", latitudeLimit, "not a latitude in degrees");
      const float x = toRadians(lon);
      const float y = toRadians(lat);

      box.widen(x, y);
      const cv::Point2f p(x, y);
      rawSites.push_back(p);
      altitudes[p] = -0.25f;
      ++counter;
    }
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string(name) + ": position " + std::to_string(counter + 1) +
                             ": " + e.what());
  }

  // A file that is there and gives no position is most likely not a border
  // file: the map is drawn all the same, and the user is told.
  if (there && counter == 0) {
    std::cerr << name << ": no position: the map has no sea border" << std::endl;
  }
  std::cout << "Border File read !" << counter << std::endl;
  std::cout << "  lons:" << box.lonMin << "..." << box.lonMax << " among " << rawSites.size()
            << " / " << maxCities << std::endl;
  std::cout << "  lats:" << box.latMin << "..." << box.latMax << " among " << rawSites.size()
            << " / " << maxCities << std::endl;
}
