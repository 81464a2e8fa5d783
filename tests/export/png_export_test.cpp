// Guards the png subcommand's camera and shader folder: by default the
// viewer's first frame; E's frames, the tilt's drag and the zoom's notches
// reach the camera through the viewer's own steps and bounds; the aspect is
// the picture's; the working folder's shaders are taken only when both files
// are there.
#include "export/png_export.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "drawing/camera.h"
#include "drawing/shader_loader.h"
#include "support/scene_test_support.h"

namespace {

TEST(PngCamera, DefaultIsTheViewersFirstFrame) {
  const Camera camera = cameraFor(ViewOptions());
  EXPECT_EQ(bitsOf(camera.theta), bitsOf(-1.5707963705062866f));
  EXPECT_EQ(bitsOf(elevation(camera)), bitsOf(0.9487989544868469f));
  EXPECT_EQ(bitsOf(camera.distance), bitsOf(1.0f));
  EXPECT_EQ(bitsOf(pictureAspect(PngOptions())), bitsOf(startAspect));
}

TEST(PngCamera, TurnTiltZoomAndAspect) {
  PngOptions png;
  png.view.turn = 2048;  // a full turn of E, in float steps: back near the start
  png.width = 1000;
  png.height = 1000;
  Camera camera = cameraFor(png.view);
  EXPECT_NEAR(camera.theta, startAzimuth + 2 * pi, 1e-4);
  EXPECT_NE(bitsOf(camera.theta), bitsOf(static_cast<float>(startAzimuth + 2 * pi)))
      << "2048 float roundings, not one addition";
  EXPECT_EQ(pictureAspect(png), 1.0f);

  png = PngOptions();
  png.view.tilt = 1e6;   // far past the top
  png.view.zoom = 1000;  // far past the nearest
  camera = cameraFor(png.view);
  EXPECT_EQ(elevation(camera), maxElevation);
  EXPECT_EQ(camera.distance, minDistance);

  png.view.tilt = -1e6;
  png.view.zoom = -1000;
  camera = cameraFor(png.view);
  EXPECT_EQ(elevation(camera), minElevation);
  EXPECT_EQ(camera.distance, maxDistance);

  png.view.tilt = -100;  // half a radian lower than the start's 0.9488
  png.view.zoom = 1;
  camera = cameraFor(png.view);
  EXPECT_NEAR(elevation(camera), 0.4488, 1e-4);
  EXPECT_EQ(bitsOf(camera.distance), bitsOf(0.9f));
}

TEST(ShaderFolder, WorkingFolderOnlyWithBothFiles) {
  const std::string both = makeTempFolder();
  writeFile(both, "SimpleVertexShader54.vertexshader", "");
  writeFile(both, "SimpleFragmentShader54.fragmentshader", "");
  const std::string one = makeTempFolder();
  writeFile(one, "SimpleVertexShader54.vertexshader", "");
  PngOptions png;
  std::string chosen;
  runIn(both, [&] { chosen = shaderFolderFor(png); });
  EXPECT_EQ(chosen, ".");
  runIn(one, [&] { chosen = shaderFolderFor(png); });
  EXPECT_EQ(chosen, builtShaders);
  png.shaderFolder = "/somewhere";
  runIn(both, [&] { chosen = shaderFolderFor(png); });
  EXPECT_EQ(chosen, "/somewhere") << "--shaders wins";
}

}  // namespace
