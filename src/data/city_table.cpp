#include "data/city_table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "data/number_fields.h"
#include "data/ordered_lookup.h"
#include "data/scene_state.h"
#include "io/data_file.h"

namespace {

// A position on Earth in radians, as floats: a longitude within one turn either
// way (tables count from -pi or from 0), a latitude from pole to pole.
constexpr double pi = 3.14159265358979323846;
constexpr float longitudeLimit = static_cast<float>(2 * pi);
constexpr float latitudeLimit = static_cast<float>(pi / 2);

// An altitude within 100 km of sea level, where space begins: far past any
// town, and low enough that every model made from the heights stays well
// within single precision at any height scale (its volume included).
constexpr float altitudeLimit = 100000.0f;

// A stored row's position and its two values.
struct Town {
  cv::Point2f position;
  float height, colour;
};

// Stores the towns' values in `altitudes` and `infos2` with the effect of one
// store per row in file order (a later row at the same position wins), the
// lookups made at once in key order.
void storeTowns(std::vector<Town>& towns) {
  std::vector<cv::Point2f> positions(towns.size());
  for (std::size_t k = 0; k < towns.size(); ++k) positions[k] = towns[k].position;
  const KeyOrder order = keyOrder(positions);
  const std::vector<float*> heights = lookUpAll(altitudes, positions, order);
  const std::vector<float*> colours = lookUpAll(infos2, positions, order);
  for (std::size_t k = 0; k < towns.size(); ++k) {
    *heights[k] = towns[k].height;
    *colours[k] = towns[k].colour;
  }
  towns.clear();
}

// The message for a colour value n / d that is infinite or NaN (d = 0, or a
// quotient past float range): n and d as read, in the stream's default format.
std::string colourNotFinite(int numerator, float denominator) {
  std::ostringstream text;
  text << "colour value " << numerator << " / " << denominator << " is not a finite number";
  return text.str();
}

}  // namespace

void readCityTable(const char* path, std::vector<cv::Point2f>& rawSites, BoundingBox& box,
                   int32_t cap, std::vector<TownSite>* towns) {
  std::ifstream in;
  openDataFile(path, in);
  readCityTable(in, path, rawSites, box, cap, towns);
}

void readCityTable(std::istream& in, const char* name, std::vector<cv::Point2f>& rawSites,
                   BoundingBox& box, int32_t cap, std::vector<TownSite>* named) {
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');  // header line

  int32_t counter = 0;
  int64_t row = 0;  // 1-based data row, for messages
  int field = 0;    // 1-based field being read, for messages
  std::string text;
  std::vector<Town> towns;  // stored rows, their values put in the maps at the end

  // Reads field `number` of the current row: the first seven end at ";", the
  // eighth at a line break or the end of the file, and at a ";" before it:
  // further fields up to the line break are ignored.
  auto readField = [&](int number) -> const std::string& {
    field = number;
    std::getline(in, text, number < 8 ? ';' : '\n');
    if (in.fail()) throw std::runtime_error("row cut short by the end of the file");
    if (number == 8) text.erase(std::min(text.find(';'), text.size()));
    return text;
  };

  try {
    while (in.good()) {
      // A line break after the last row leaves the stream good; only white
      // space follows it, and the reading ends there. Field 1 is never looked
      // at, so skipping white space in front of it changes nothing else.
      in >> std::ws;
      if (in.eof()) break;
      ++row;

      readField(1);
      const std::string townName = readField(2);
      const float altitude =
          boundedField(readField(3), "", altitudeLimit, "not an altitude from -100000 to 100000 m");
      readField(4);
      const float x = boundedField(readField(5), "", longitudeLimit, "not a longitude in radians");
      const float y = boundedField(readField(6), "", latitudeLimit, "not a latitude in radians");
      const int numerator = intField(readField(7), "");
      const float denominator = floatField(readField(8), "");

      ++counter;
      if (counter >= cap) continue;

      box.widen(x, y);
      const cv::Point2f p(x, y);
      const float height =
          static_cast<float>(static_cast<double>(altitude) / altitudeMetresPerUnit);
      const float ratio = static_cast<float>(numerator) / denominator;  // float division
      if (!std::isfinite(ratio)) {
        field = 0;  // the fault is the row's pair of fields, not one of them
        throw std::runtime_error(colourNotFinite(numerator, denominator));
      }
      const float colour = static_cast<float>(static_cast<double>(ratio) / 200.0);
      towns.push_back({p, height, colour});
      rawSites.push_back(p);
      if (named != nullptr) named->push_back({townName, numerator, altitude, denominator, p});
    }
  } catch (const std::runtime_error& e) {
    storeTowns(towns);  // the rows before the malformed one stay stored
    const std::string place =
        "row " + std::to_string(row) + (field > 0 ? ", field " + std::to_string(field) : "");
    throw std::runtime_error(std::string(name) + ": " + place + ": " + e.what());
  }

  storeTowns(towns);

  std::cout << "City File read !" << rawSites.size() << " / " << cap << std::endl;
  std::cout << "  lons:" << box.lonMin << "..." << box.lonMax << std::endl;
  std::cout << "  lats:" << box.latMin << "..." << box.latMax << std::endl;
}
