// What the web page writes over the map: the towns' names (--labels), as
// text of the page that three.js's CSS2D renderer keeps beside the towns as
// the map turns, upright whatever the view; and the legend (--legend): the
// title, a panel of the scale bar and the north arrow, measured after each
// draw for the view, and a panel of the colour key. The page holds the parts
// as texts put in at its template's markers: a style, its data, an import,
// the calls once the map is shown and after each draw, and the functions.
// Nothing here reads files or the scene; the exporter hands the content over.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

// A town the page names: its name and its site in the glb file's frame
// (metres, y up, north -z).
struct PageTown {
  std::string name;
  std::array<double, 3> at;
};

// What the page's legend says: the texts of the pictures' legend, the
// ground's metres per metre of the glb file east-west and north-south (for
// the scale bar), and the colour key: its heading, colours evenly spaced
// along the ramp, its ticks (place from 0 to 1, text) and terrain's sea.
struct PageLegend {
  std::string exaggeration;
  std::string sources;
  bool miles = false;
  double groundEast = 0, groundNorth = 0;
  std::string heading;
  std::vector<std::string> ramp;  // CSS colours, "#rrggbb"
  std::vector<std::pair<double, std::string>> ticks;
  std::string sea;  // "" when the scheme has no sea
};

struct PageAnnotation {
  std::string style;       // CSS, in the page's style element
  std::string data;        // script elements of JSON, before the page's module
  std::string importLine;  // the module's import of the CSS2D renderer
  std::string shown;       // a line of the function that shows the map, before its first draw
  std::string drawn;       // a statement after each draw
  std::string code;        // the functions, at the end of the page's module
  bool css2d = false;      // the page holds the CSS2D renderer's module
};

// The page's text over the map, after each draw: first the legend's panels,
// when `legend` is given, each in the corner that covers the least land
// when the page opens or is resized, the bar and the arrow for each view;
// then the labels of `towns`, largest first, each beside a dot at its site
// in the first of four places (right, left, above, below) that covers no
// label, panel or title before it and stays within the page, and none for a
// town that the land in front of it hides. Both read the land's depth, drawn
// after each draw at half the drawing size and read back. No towns and no
// legend: no annotation.
PageAnnotation pageAnnotation(const std::vector<PageTown>& towns, const PageLegend* legend);
