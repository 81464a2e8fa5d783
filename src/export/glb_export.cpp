#include "glb_export.h"

#include <cmath>
#include <sstream>

#include "data/message_text.h"
#include "progress.h"
#include "scene_preparation.h"

namespace {

// The width is a length: a float above 0 and finite.
const CLI::Validator positiveLength =
    numberCheck<float>([](float value) { return std::isfinite(value) && value > 0.0f; },
                       "not a finite number above 0", "METRES");

}  // namespace

CLI::App* addGlbCommand(CLI::App& app, CommonOptions& common, GlbOptions& glb) {
  CLI::App* command = app.add_subcommand(
      "glb", "Writes the mesh as the viewer draws it into a glTF 2.0 binary file (Y up, metres)");
  command->add_option("OUT.glb", glb.output, "The glb file to write")->required();
  command
      ->add_option("--width-m", glb.widthMetres,
                   "Metres the map's square measures (the sea quad is twice as wide)")
      ->check(positiveLength)
      ->capture_default_str();
  addCommonOptions(*command, common);
  return command;
}

int exportGlb(const CommonOptions& common, const GlbOptions& glb) {
  refuseInputAsOutput(glb.output, common);
  prepareScene(common);

  const Clock::time_point start = Clock::now();
  const GlbFile file = writeGlb(glb.output, glb.widthMetres);
  std::ostringstream written;
  written << "written " << printable(glb.output) << ": " << file.landTriangles << " land and "
          << file.seaTriangles << " sea triangles, " << file.leftOut
          << " of zero area left out, the map " << glb.widthMetres << " m wide";
  sayDone(written.str(), start);
  return 0;
}
