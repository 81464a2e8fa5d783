#include "stl_export.h"

#include <cmath>
#include <sstream>

#include "data/message_text.h"
#include "export/stl_file.h"
#include "mesh/land_solid.h"
#include "progress.h"
#include "scene_preparation.h"

namespace {

// Millimetres: finite and above 0 (a base of 0 would leave the coast's walls
// without height).
const CLI::Validator positiveLength =
    numberCheck<double>([](double value) { return std::isfinite(value) && value > 0; },
                        "not a length above 0 in millimetres", "MM");

const CLI::Validator finiteHeight = numberCheck<float>(
    [](float value) { return std::isfinite(value); }, "not a finite height", "HEIGHT");

}  // namespace

CLI::App* addStlCommand(CLI::App& app, CommonOptions& common, StlOptions& stl) {
  CLI::App* command = app.add_subcommand(
      "stl",
      "Writes the land above the sea plane as a closed solid for a 3D printer, binary STL in "
      "millimetres");
  command->add_option("OUT.stl", stl.output, "The STL file to write")->required();
  command->add_option("--width-mm", stl.widthMm, "Length of the land's longest extent, mm")
      ->check(positiveLength)
      ->capture_default_str();
  command->add_option("--base-mm", stl.baseMm, "Depth of the flat bottom below the sea plane, mm")
      ->check(positiveLength)
      ->capture_default_str();
  command
      ->add_option("--sea-level", stl.seaLevel,
                   "Height of the sea plane, in the map's units after the key frames (the "
                   "viewer's sea is at 0, a town's height is its altitude / 20000)")
      ->check(finiteHeight)
      ->capture_default_str();
  command->add_flag("--plate", stl.plate,
                    "All land on one rectangular plate instead of a solid per island");
  addCommonOptions(*command, common);
  return command;
}

int exportStl(const CommonOptions& common, const StlOptions& stl) {
  refuseInputAsOutput(stl.output, common);
  prepareScene(common);

  Clock::time_point start = Clock::now();
  LandSolidOptions options;
  options.seaLevel = stl.seaLevel;
  options.widthMm = stl.widthMm;
  options.baseMm = stl.baseMm;
  options.plate = stl.plate;
  const LandSolid solid = buildLandSolid(options);
  std::ostringstream built;
  built << "solid built: " << solid.triangles.size() << " facets, " << solid.parts
        << (solid.parts == 1 ? " part" : " parts");
  sayDone(built.str(), start);

  start = Clock::now();
  if (!writeStlFile(stl.output, solid)) return 1;
  sayDone("wrote " + printable(stl.output), start);
  return 0;
}
