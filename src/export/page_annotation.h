// What the web page writes over the map: the towns' names (--labels), as
// text of the page that three.js's CSS2D renderer keeps beside the towns as
// the map turns, upright whatever the view. The page holds the parts as texts
// put in at its template's markers: a style, its data, an import, the calls
// once the map is shown and after each draw, and the functions. Nothing here
// reads files or the scene; the exporter hands the towns over.
#pragma once

#include <array>
#include <string>
#include <vector>

// A town the page names: its name and its site in the glb file's frame
// (metres, y up, north -z).
struct PageTown {
  std::string name;
  std::array<double, 3> at;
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

// The page's labels of `towns`, largest first: each beside a dot at its
// site, in the first of four places (right, left, above, below) that covers
// no label placed before and stays within the page, and none for a town that
// the land in front of it hides (a depth pass of the land at half the
// drawing size, read back after each draw). Empty towns: no annotation.
PageAnnotation pageLabels(const std::vector<PageTown>& towns);
