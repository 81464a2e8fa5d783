// relief-export html: the map as a web page that opens from disk without a
// network, in one file: the glb file of the mesh after the arrow keys'
// frames, three.js to turn it by mouse and touch, the viewer's colours and
// sun, the first view after E's frames, a drag and the wheel, framed whole
// as png frames its picture unless the viewer's frame is asked for. No GL
// here.
#pragma once

#include <string>

#include "export/export_options.h"
#include "export/html_page.h"

// The options of `html`.
struct HtmlOptions {
  std::string output;                    // the HTML file to write
  ViewOptions view;                      // the first view and the map's shape
  std::string threeFolder = builtThree;  // the three.js package whose modules are inlined
  MeshColouring colouring;               // the vertices' colour scheme and tint
  int labels = 0;                        // the largest towns named on the page
  LegendOptions legend;                  // its title also the page's
};

// The whole subcommand, each stage said on standard error with its time.
// Returns 0 once the file is written; throws std::runtime_error when the
// three.js files, the data or the file fail (an output that is one of the
// run's inputs among them, said before anything is read).
int exportHtml(const CommonOptions& common, const HtmlOptions& html);
