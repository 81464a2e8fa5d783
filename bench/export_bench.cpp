// Benchmark of `relief-export png` at 3840 x 2400 on the shipped data, in the
// stages the program runs: the offscreen context; start-up (readData and
// updateRepr as prepareScene runs them, then the mesh upload and the shaders);
// the render (draw, multisample resolve, read back); the PNG encoding (libpng,
// written to a file and renamed). Every figure is wall time, since the
// software renderer draws on threads of its own; the "min" rows are the best
// call of the repetitions, noise on a shared machine only ever adds time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "export/egl_context.h"
#include "export/png_export.h"
#include "export/scene_preparation.h"
#include "io/png_file.h"
#include "support/scene_test_support.h"

namespace {

// Runs `body` with standard output and standard error on /dev/null: the
// stages' progress lines would run into the table.
void quietly(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(STDOUT_FILENO), err = dup(STDERR_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  body();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  close(null);
  close(out);
  close(err);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

CommonOptions shippedData() {
  CommonOptions common;
  common.dataFolder = RELIEF_SHIPPED_DATA;
  return common;
}

PngOptions picture() {
  PngOptions png;
  png.width = 3840;
  png.height = 2400;
  png.output = "/tmp/relief-export-bench.png";
  png.shaderFolder = RELIEF_SHADERS;
  return png;
}

void deleteScene(const SceneObjects& scene) {
  glDeleteProgram(scene.programID);
  glDeleteBuffers(1, &scene.vertexBuffer);
  glDeleteVertexArrays(1, &scene.vertexArrayID);
}

// The shipped data prepared and uploaded from a reset scene state, quietly.
SceneObjects uploadedShippedScene() {
  resetSceneState();
  SceneObjects scene;
  quietly([&] {
    prepareScene(shippedData());
    scene = uploadScene(picture().shaderFolder);
  });
  return scene;
}

// A new context each call; the earlier ones stay, as nothing in the program
// releases its one context either.
void context(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(makeOffscreenContext());
    state.SetIterationTime(secondsSince(start));
  }
}

void startUp(benchmark::State& state) {
  for (auto _ : state) {
    resetSceneState();
    SceneObjects scene;
    const auto start = std::chrono::steady_clock::now();
    quietly([&] {
      prepareScene(shippedData());
      scene = uploadScene(picture().shaderFolder);
      glFinish();
    });
    state.SetIterationTime(secondsSince(start));
    deleteScene(scene);
  }
}

void render(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = picture();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    Picture picture;
    {
      const PictureFramebuffers framebuffers = makePictureFramebuffers(png);
      picture = renderPicture(png, scene, cameraFor(png), framebuffers);
    }  // the framebuffers freed within the time, as the program frees them
    state.SetIterationTime(secondsSince(start));
    benchmark::DoNotOptimize(picture.pixels.data());
  }
  deleteScene(scene);
}

void pngEncoding(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = picture();
  const std::vector<std::uint8_t> pixels =
      renderPicture(png, scene, cameraFor(png), makePictureFramebuffers(png)).pixels;
  deleteScene(scene);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!writePngFile(png.output, png.width, png.height, pixels))
      state.SkipWithError("not written");
    state.SetIterationTime(secondsSince(start));
  }
  std::remove(png.output.c_str());
}

double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
  makeOffscreenContext();
  for (const auto& [name, body] : std::vector<std::pair<const char*, void (*)(benchmark::State&)>>{
           {"png3840x2400/context", context},
           {"png3840x2400/startUp", startUp},
           {"png3840x2400/render", render},
           {"png3840x2400/pngEncoding", pngEncoding}}) {
    benchmark::RegisterBenchmark(name, body)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ComputeStatistics("min", fastest);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
