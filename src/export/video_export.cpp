/*
 * Renders one full turn of the camera and hands each frame's pixels to an encoder while the output
 * file is being written. The options are checked first, since the later steps rely on their
 * ranges; then the scene is prepared, the cameras are chosen and the annotation is laid out once.
 * The frames share one pixel buffer, refilled for each frame and passed on before the next is
 * drawn. A GIF's palette frames take the same path ahead of the turn's own.
 */
#include "export/video_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "export/picture_annotation.h"
#include "export/png_export.h"
#include "export/progress.h"
#include "io/message_text.h"
#include "io/output_file.h"
#include "io/video_file.h"
#include "mesh/relief_mesh.h"
#include "mesh/visible_land.h"

namespace {

std::string sizeText(const PngOptions& png) {
  return std::to_string(png.width) + "x" + std::to_string(png.height);
}

}  // namespace

// Halves round away from zero: 2.5 s at 3 frames a second is 7.5, so 8 frames, while 0.02 s at 24
// is 0.48, so none, which checkVideoOptions refuses.
int frameCount(const VideoOptions& video) {
  return static_cast<int>(std::lround(video.seconds * video.fps));
}

// Dividing by `frames` leaves the last frame one step short of the start, so a looping video shows
// no frame twice: of 360 frames, frame 90 is a quarter turn on and frame 359 is one degree short.
Camera cameraAt(const Camera& start, int frame, int frames) {
  Camera camera = start;
  camera.theta = static_cast<float>(static_cast<double>(start.theta) + 2 * pi * frame / frames);
  return camera;
}

std::vector<Camera> fittedTurn(const Camera& start, int frames, const ModelProportions& shape,
                               float aspect, const std::vector<glm::dvec3>& land) {
  std::vector<Camera> cameras;
  if (land.empty()) return cameras;
  double back = -INFINITY;
  // Two passes, because the frame that needs the greatest distance may be the last one; no camera
  // can be placed until all have been measured.
  for (int frame = 0; frame < frames; ++frame) {
    back = std::max(back, fittedBack(cameraAt(start, frame, frames), shape, aspect, land));
  }
  cameras.reserve(frames);
  for (int frame = 0; frame < frames; ++frame) {
    cameras.push_back(fittedCamera(cameraAt(start, frame, frames), shape, aspect, land, back));
  }
  return cameras;
}

void checkVideoOptions(const VideoOptions& video) {
  const PngOptions& png = video.frame;
  VideoFormat format;
  if (!videoFormatFor(png.output, format)) {
    throw UsageError(printable(png.output) +
                     ": not a video's name: OUT.mp4 (H.264) or OUT.gif, in any case");
  }
  const std::string seconds = "--seconds " + printable(video.typedSeconds);
  const std::string fps = "--fps " + printable(video.typedFps);
  const std::string size = "--size " + printable(png.typedSize);
  // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
  if (!(video.seconds > 0 && video.seconds <= maxVideoSeconds)) {
    throw UsageError(seconds + ": not above 0 and up to " +
                     std::to_string(static_cast<int>(maxVideoSeconds)) + " seconds");
  }
  const int maxFps = format == VideoFormat::gif ? maxGifFps : maxVideoFps;
  if (video.fps < 1 || video.fps > maxFps) {
    throw UsageError(fps + ": not from 1 to " + std::to_string(maxFps) + " frames a second" +
                     (format == VideoFormat::gif ? " in a GIF" : ""));
  }
  // Comes after both range checks, which keep the product at 36000 or less, well within
  // frameCount's int.
  if (frameCount(video) < 1) throw UsageError(seconds + " at " + fps + ": less than one frame");
  if (png.width > maxVideoSide || png.height > maxVideoSide) {
    throw UsageError(size + ": past the largest video frame, " + std::to_string(maxVideoSide) +
                     " pixels a side");
  }
  if (format == VideoFormat::mp4 && (png.width % 2 != 0 || png.height % 2 != 0)) {
    throw UsageError(size + ": H.264 in yuv420p needs an even number of pixels a side");
  }
}

int exportVideo(const CommonOptions& common, const VideoOptions& video) {
  checkVideoOptions(video);
  const PngOptions& png = video.frame;
  VideoFormat format;
  // The result needs no test here: checkVideoOptions has thrown for any name without a format.
  videoFormatFor(png.output, format);
  const PreparedPicture prepared = preparePicture(common, png);
  const PictureRenderer& renderer = prepared.renderer;
  const SceneObjects& scene = prepared.scene;
  if (scene.programID == 0) return 1;

  // Frame by frame: drawn in bands into one frame's pixels, then piped to
  // ffmpeg, which encodes the frame before while the next one is drawn.
  const int frames = frameCount(video);
  const Camera first = cameraFor(png.view);
  std::vector<Camera> fitted;
  if (png.view.fit) {
    const Clock::time_point found = Clock::now();
    fitted = fittedTurn(first, frames, scene.shape, pictureAspect(png),
                        visibleLandHull(cellMesh(), prepared.scales));
    if (fitted.empty()) {
      sayDone(noLandToFit, found);
    } else {
      std::ostringstream said;
      said << "the turn fitted to the land: every frame " << fitted.front().slide.z << " back";
      sayDone(said.str(), found);
    }
  }
  // `fitted` is empty both when no fit was asked for and when there is no land to fit; either way
  // the plain turn is used.
  const auto cameraOf = [&](int frame) {
    return fitted.empty() ? cameraAt(first, frame, frames) : fitted[frame];
  };
  // The legend stands still in the video: laid out once where it covers the
  // least land over frames spread over the turn.
  PictureAnnotation annotation(common, png, scene.shape, prepared.scales);
  std::vector<Camera> spread;
  for (int sample = 0; sample < gifPaletteFrames; ++sample) {
    spread.push_back(
        cameraOf(static_cast<int>(static_cast<long long>(sample) * frames / gifPaletteFrames)));
  }
  annotation.layOut(spread);
  const std::size_t rowBytes = static_cast<std::size_t>(png.width) * 3;
  std::vector<std::uint8_t> pixels(rowBytes * png.height);
  const auto draw = [&](int frame) {
    const Camera camera = cameraOf(frame);
    // The last band takes the rows left over: 1000 rows in bands of 300 are drawn as 300, 300, 300
    // and 100.
    for (int top = 0; top < png.height; top += renderer.bandRows()) {
      const int rows = std::min(renderer.bandRows(), png.height - top);
      renderer.drawBand(scene, camera, top, rows, pixels.data() + top * rowBytes);
    }
    // Laid over the whole frame after its last band, since a band drawn later would cover it.
    composite(annotation.sprites(camera), png.width, 0, png.height, pixels.data());
  };
  const int paletteFrames = format == VideoFormat::gif ? gifPaletteFrames : 0;
  // Sums only the drawing of the turn's frames; palette frames and time spent in the encoder count
  // in the final message's time alone.
  double drawing = 0;
  const Clock::time_point start = Clock::now();
  const std::string failure = writeWholeFile(png.output, [&](OutputStream& out) {
    // The encoder is told the total with the palette's frames included: 368 for a GIF of 360
    // frames, the first 8 for the palette.
    VideoEncoder encoder(out, format, png.width, png.height, video.fps, paletteFrames + frames,
                         paletteFrames);
    if (!encoder.reason().empty()) return encoder.reason();
    // The palette's frames, spread evenly over the turn, go first.
    for (int sample = 0; sample < paletteFrames; ++sample) {
      // 360 frames give 0, 45, 90 and so on to 315; a turn shorter than the sample count repeats
      // some, 3 frames giving 0, 0, 0, 1, 1, 1, 2, 2.
      draw(static_cast<int>(static_cast<long long>(sample) * frames / paletteFrames));
      if (!encoder.writeFrame(pixels.data())) return encoder.finish();
    }
    // Made after the palette's frames so that the time left is reckoned from the turn alone. It is
    // destroyed as the lambda returns, which ends an open terminal line before a failure is
    // printed.
    ProgressLine progress("frame", frames);
    for (int frame = 0; frame < frames; ++frame) {
      if (out.interrupted()) return std::string();  // the file is dropped, ffmpeg killed
      const Clock::time_point drawn = Clock::now();
      draw(frame);
      drawing += secondsSince(drawn);
      if (!encoder.writeFrame(pixels.data())) break;
      progress.show(frame + 1);
    }
    return encoder.finish();
  });
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  annotation.sayCounts();
  sayTook("rendered " + std::to_string(frames) + " frames of " + sizeText(png) + " with " +
              std::to_string(renderer.samples()) + " samples",
          drawing);
  sayDone("written " + printable(png.output) + " by ffmpeg", start);
  return 0;
}
