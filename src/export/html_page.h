// The web page of relief-export html: one HTML file that holds the map as a
// glb file, the three.js modules that draw it, the first view and a title, and
// loads nothing from anywhere else. Reads the three.js package's files and the
// border file's name; writes nothing.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "export/page_annotation.h"

// The files of the three.js package that the page holds, in its own folder
// (.cache/three of the source tree, where scripts/setup unpacks the npm package).
extern const char* const builtThree;

// The first view of the page: the camera's azimuth and elevation in the map's
// frame (x east, y north, z up, radians, as the viewer's camera has them), its
// distance as a share of the start's, and the land to frame whole: the
// corners of its hull in the glb's frame (metres), which the page fits its
// first view to at the window's shape, as png fits its camera; none for the
// viewer's frame.
struct PageView {
  double azimuth;
  double elevation;
  double distance;
  std::vector<std::array<double, 3>> land;
};

// The three.js modules, ready to inline: the import map's JSON, which gives
// each module's bare name a data: URL of its text, and the package's version.
struct PageModules {
  std::string importMap;
  std::string version;
};

// Reads the modules from the three.js package in `threeFolder`, which must
// be the pinned release: its package.json's version and each module's
// SHA-256 as scripts/three.lock has them. Modules from a data: URL cannot
// import each other by relative paths (a data: URL has no folder to resolve
// them against), so each relative import is rewritten to the bare name of
// the module it reaches. Throws std::runtime_error naming the file that is
// missing, unreadable or not the pinned release's, or a module that imports
// one the page does not hold.
// With `css2d`, the CSS2D renderer of the page's text over the map too.
PageModules pageModules(const std::string& threeFolder, bool css2d = false);

// The files of the package that pageModules reads, under `threeFolder`.
std::vector<std::string> pageModuleFiles(const std::string& threeFolder, bool css2d = false);

// `source`, the module `file` of the package (such as
// "examples/jsm/loaders/GLTFLoader.js"), with every `from './...'` and
// `from '../...'` naming instead the bare name of the module it reaches
// ("three/addons/utils/BufferGeometryUtils.js"). Throws std::runtime_error
// when that module is not one the page holds.
std::string withBareImports(const std::string& source, const std::string& file);

// `bytes` in base64 (RFC 4648, with padding).
std::string base64(std::string_view bytes);

// `text` for HTML's text and attribute values: & < > " ' as character
// references, control characters (a line break, a NUL) and the characters
// that reorder text (a right-to-left override) as spaces, and each byte that
// is not UTF-8 as U+FFFD, the replacement character.
std::string htmlText(std::string_view text);

// Past this many bytes browsers take long to open a page, or give up.
constexpr std::size_t heavyPageBytes = 50000000;

// What standard error says before a page of `bytes` is written when it is
// past heavyPageBytes; "" for a lighter page.
std::string pageSizeNote(std::size_t bytes);

// The title of the map of `dataFolder`: the name property of the border
// file's first feature when it has a name that is not blank, else the
// folder's own name, else "relief map".
std::string mapTitle(const std::string& dataFolder);

// The whole page: `title` (as it stands, escaped here), the glb file's bytes,
// the first view, the modules and the text over the map (none by default). A
// Content-Security-Policy forbids every load from outside the page, a form's
// submission and a base address.
std::string htmlPage(const std::string& title, std::string_view glb, const PageView& view,
                     const PageModules& modules, const PageAnnotation& annotation = {});
