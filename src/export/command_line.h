// Command line of relief-export, parsed with CLI11: each subcommand's options
// bound to the fields of its option values (export_options.h, glb_export.h,
// stl_export.h, html_export.h) with the checks of their texts: every number
// read by the one grammar of io/decimal_number.h, an output's name never "-".
// Only the files that parse the command line include this header, and with it
// CLI11.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "export/export_options.h"
#include "export/glb_export.h"
#include "export/html_export.h"
#include "export/stl_export.h"

// Adds the common options to a subcommand.
void addCommonOptions(CLI::App& command, CommonOptions& options);

// Adds the first view's options, the viewer's E key, drag and wheel
// (--turn, --tilt, --zoom), to a subcommand.
void addViewOptions(CLI::App& command, int& turn, double& tilt, double& zoom);

// Adds how the first view is framed and shaped to a subcommand that has the
// view's options: --fit, --viewer-frame and --square. Once parsed, view.fit
// says whether the land is framed whole: by default, unless --turn, --tilt,
// --zoom, --viewer-frame or --square is given, and with --fit always (not
// beside --zoom, since the fit sets the camera's distance itself, nor beside
// --viewer-frame).
void addFramingOptions(CLI::App& command, ViewOptions& view);

// Adds --colours and --no-tint to a subcommand that colours the map.
void addColourOptions(CLI::App& command, MeshColouring& colouring);

// Adds --labels N, the names of the N largest towns, to a subcommand that
// draws the map.
void addLabelOption(CLI::App& command, int& labels);

// Adds --legend, --title and --miles to a subcommand that draws the map.
void addLegendOptions(CLI::App& command, LegendOptions& legend);

// Adds the `png` subcommand with the common options and its own; returns it.
CLI::App* addPngCommand(CLI::App& app, CommonOptions& common, PngOptions& png);

// Adds the `video` subcommand with the common options and its own; returns it.
CLI::App* addVideoCommand(CLI::App& app, CommonOptions& common, VideoOptions& video);

// Adds the `glb` subcommand with the common options and its own; returns it.
CLI::App* addGlbCommand(CLI::App& app, CommonOptions& common, GlbOptions& glb);

// Adds the `stl` subcommand with the common options and its own; returns it.
CLI::App* addStlCommand(CLI::App& app, CommonOptions& common, StlOptions& stl);

// Adds the `html` subcommand with the common options and its own; returns it.
CLI::App* addHtmlCommand(CLI::App& app, CommonOptions& common, HtmlOptions& html);

// "WIDTHxHEIGHT" in pixels, both whole numbers from 1 up, each read by the
// one grammar of numbers (a side past what an int holds reads as the largest
// int, which every size limit refuses); anything else throws
// CLI::ValidationError naming what is wrong.
void parseSize(const std::string& text, int& width, int& height);
