// Benchmark of `relief-export png` at 3840 x 2400 on the shipped data, in the
// stages the program runs: the offscreen context; start-up (readData and
// updateRepr as prepareScene runs them, then the mesh upload and the shaders);
// the render (draw, multisample resolve, read back); the PNG encoding (libpng,
// written to a file and renamed); the town labels over the picture. Then `video` at 1280 x 800 in frames a
// second by stage (draw, read back, ffmpeg's encoding), and posters of 8192
// and 16384 a side by stage, with the peak memory. Every figure is wall time, since the
// software renderer draws on threads of its own; the "min" rows are the best
// call of the repetitions, noise on a shared machine only ever adds time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "annotation/overlay.h"
#include "export/egl_context.h"
#include "export/picture_annotation.h"
#include "export/png_export.h"
#include "export/progress.h"
#include "export/scene_preparation.h"
#include "export/video_export.h"
#include "io/output_file.h"
#include "io/png_file.h"
#include "io/video_file.h"
#include "scene/data_preparation.h"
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

// The picture drawn in bands, as exportPng draws it, into top-first rows.
std::vector<std::uint8_t> drawPicture(const PngOptions& png, const SceneObjects& scene,
                                      const Camera& camera, const PictureRenderer& renderer) {
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * png.height);
  for (int top = 0; top < png.height; top += renderer.bandRows()) {
    renderer.drawBand(scene, camera, top, std::min(renderer.bandRows(), png.height - top),
                      pixels.data() + top * rowBytes);
  }
  return pixels;
}

void render(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = picture();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> pixels;
    {
      const PictureRenderer renderer(png, tileSizeFor(png.width, png.height, glTileSide()));
      pixels = drawPicture(png, scene, cameraFor(png.view), renderer);
    }  // the framebuffers freed within the time, as the program frees them
    state.SetIterationTime(secondsSince(start));
    benchmark::DoNotOptimize(pixels.data());
  }
  deleteScene(scene);
}

// The text over the picture, as exportPng makes it, in two stages: setting
// up (the legend's panels measured, the land's sight lines built) and laying
// the legend out over the land, then placing the labels of the N largest
// towns for the camera (each name set the first time its town is in sight)
// and compositing it all over the picture's rows band by band; beside the
// render above, text's share of a picture.
void textDrawing(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  PngOptions png = picture();
  png.labels = static_cast<int>(state.range(0));
  png.legend.on = state.range(1) != 0;
  const Camera camera = cameraFor(png.view);
  const TileSize tile = tileSizeFor(png.width, png.height, glTileSide());
  std::vector<std::uint8_t> pixels;
  {
    const PictureRenderer renderer(png, tile);
    pixels = drawPicture(png, scene, camera, renderer);
  }
  deleteScene(scene);
  const MeshScales scales;
  for (auto _ : state) {
    std::vector<std::uint8_t> rows = pixels;
    const auto start = std::chrono::steady_clock::now();
    std::vector<Sprite> sprites;
    double setting = 0;
    quietly([&] {
      PictureAnnotation annotation(shippedData(), png, modelProportions(siteBox(), false), scales);
      annotation.layOut({camera});
      setting = secondsSince(start);
      sprites = annotation.sprites(camera);
    });
    for (int top = 0; top < png.height; top += tile.height) {
      const int count = std::min(tile.height, png.height - top);
      composite(sprites, png.width, top, count,
                rows.data() + static_cast<std::size_t>(top) * png.width * 3);
    }
    state.SetIterationTime(secondsSince(start));
    state.counters["setUp_s"] = setting;
    state.counters["sprites"] = static_cast<double>(sprites.size());
    benchmark::DoNotOptimize(rows.data());
  }
}

// Writes top-first rows as exportPng does, band by band through PngWriter.
std::string writeRows(const std::string& path, int width, int height, int bandRows,
                      const std::vector<std::uint8_t>& pixels) {
  return writeWholeFile(path, [&](OutputStream& out) {
    PngWriter writer(out, width, height);
    for (int top = 0; top < height; top += bandRows) {
      const int rows = std::min(bandRows, height - top);
      if (!writer.writeRows(pixels.data() + static_cast<std::size_t>(top) * width * 3, rows)) break;
    }
    writer.finish();
    return writer.reason();
  });
}

void pngEncoding(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = picture();
  const TileSize tile = tileSizeFor(png.width, png.height, glTileSide());
  std::vector<std::uint8_t> pixels;
  {
    const PictureRenderer renderer(png, tile);
    pixels = drawPicture(png, scene, cameraFor(png.view), renderer);
  }
  deleteScene(scene);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!writeRows(png.output, png.width, png.height, tile.height, pixels).empty())
      state.SkipWithError("not written");
    state.SetIterationTime(secondsSince(start));
  }
  std::remove(png.output.c_str());
}

// Peak resident memory of the process so far, in MB.
double peakMegabytes() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// A poster of side x side pixels with 4 samples through the program's stages,
// once: each tile drawn (to glFinish), resolved and read back, each band
// encoded and written, the times summed by stage. Run each size in a process
// of its own (bench/run does) so that the peak memory is the poster's.
void poster(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  PngOptions png = picture();
  png.width = png.height = static_cast<int>(state.range(0));
  const TileSize tile = tileSizeFor(png.width, png.height, glTileSide());
  const Camera camera = cameraFor(png.view);
  for (auto _ : state) {
    double drawing = 0, reading = 0, encoding = 0;
    const auto start = std::chrono::steady_clock::now();
    const PictureRenderer renderer(png, tile);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(png.width) * 3 * tile.height);
    const std::string failure = writeWholeFile(png.output, [&](OutputStream& out) {
      PngWriter writer(out, png.width, png.height);
      for (int top = 0; top < png.height; top += tile.height) {
        const int rows = std::min(tile.height, png.height - top);
        for (int left = 0; left < png.width; left += tile.width) {
          const int width = std::min(tile.width, png.width - left);
          auto stage = std::chrono::steady_clock::now();
          renderer.drawTile(scene, camera, left, top, width, rows);
          glFinish();
          drawing += secondsSince(stage);
          stage = std::chrono::steady_clock::now();
          renderer.readTile(left, width, rows, band.data());
          reading += secondsSince(stage);
        }
        const auto stage = std::chrono::steady_clock::now();
        writer.writeRows(band.data(), rows);
        encoding += secondsSince(stage);
      }
      writer.finish();
      return writer.reason();
    });
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    state.SetIterationTime(secondsSince(start));
    state.counters["draw_s"] = drawing;
    state.counters["readBack_s"] = reading;
    state.counters["encode_s"] = encoding;
    state.counters["tiles"] = ((png.width + tile.width - 1) / tile.width) *
                              ((png.height + tile.height - 1) / tile.height);
  }
  state.counters["peak_MB"] = peakMegabytes();
  std::remove(png.output.c_str());
  deleteScene(scene);
}

// Frames of a video at 1280 x 800 with 4 samples, stage by stage, in frames a
// second: drawing a frame (to glFinish), resolving and reading it back, and
// ffmpeg's encoding alone of frames drawn beforehand (the turn's first 60,
// piped as the program pipes them and written to a file, the wait for ffmpeg
// to finish included).
constexpr int videoFrames = 60;

PngOptions videoFrame() {
  PngOptions png = videoFrameDefaults();
  png.shaderFolder = RELIEF_SHADERS;
  return png;
}

void videoRender(benchmark::State& state) {
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = videoFrame();
  const PictureRenderer renderer(png, tileSizeFor(png.width, png.height, glTileSide()));
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(png.width) * png.height * 3);
  for (auto _ : state) {
    double drawing = 0, reading = 0;
    for (int frame = 0; frame < videoFrames; ++frame) {
      const Camera camera = cameraAt(cameraFor(png.view), frame, 360);
      auto stage = std::chrono::steady_clock::now();
      renderer.drawTile(scene, camera, 0, 0, png.width, png.height);
      glFinish();
      drawing += secondsSince(stage);
      stage = std::chrono::steady_clock::now();
      renderer.readTile(0, png.width, png.height, pixels.data());
      reading += secondsSince(stage);
    }
    state.SetIterationTime(drawing + reading);
    state.counters["render_fps"] = videoFrames / drawing;
    state.counters["readBack_fps"] = videoFrames / reading;
  }
  deleteScene(scene);
}

void videoEncode(benchmark::State& state) {
  const VideoFormat format = state.range(0) == 0 ? VideoFormat::mp4 : VideoFormat::gif;
  const SceneObjects scene = uploadedShippedScene();
  const PngOptions png = videoFrame();
  std::vector<std::vector<std::uint8_t>> frames;
  {
    const PictureRenderer renderer(png, tileSizeFor(png.width, png.height, glTileSide()));
    for (int frame = 0; frame < videoFrames; ++frame) {
      frames.push_back(
          drawPicture(png, scene, cameraAt(cameraFor(png.view), frame, 360), renderer));
    }
  }
  deleteScene(scene);
  const std::string path =
      format == VideoFormat::mp4 ? "/tmp/relief-export-bench.mp4" : "/tmp/relief-export-bench.gif";
  const int palette = format == VideoFormat::gif ? gifPaletteFrames : 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string failure = writeWholeFile(path, [&](OutputStream& out) {
      VideoEncoder encoder(out, format, png.width, png.height, 30,
                           palette + static_cast<int>(frames.size()), palette);
      for (int frame = 0; frame < palette; ++frame) encoder.writeFrame(frames[frame].data());
      for (const std::vector<std::uint8_t>& frame : frames) {
        if (!encoder.writeFrame(frame.data())) break;
      }
      return encoder.finish();
    });
    if (!failure.empty()) state.SkipWithError(failure.c_str());
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    state.counters["encode_fps"] = videoFrames / seconds;
  }
  std::remove(path.c_str());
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
  benchmark::RegisterBenchmark("png3840x2400/textDrawing", textDrawing)
      ->ArgNames({"labels", "legend"})
      ->Args({40, 0})
      ->Args({400, 0})
      ->Args({0, 1})
      ->Args({40, 1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Repetitions(5)
      ->ComputeStatistics("min", fastest);
  benchmark::RegisterBenchmark("video1280x800/renderAndReadBack", videoRender)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("video1280x800/encode", videoEncode)
      ->ArgName("gif")
      ->Arg(0)
      ->Arg(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(3);
  benchmark::RegisterBenchmark("poster", poster)
      ->ArgName("side")
      ->Arg(8192)
      ->Arg(16384)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
