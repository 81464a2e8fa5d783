// Guards the video subcommand's options and camera: its frame count, the
// turn that starts at the png picture's camera and comes round once, a
// fitted turn at one distance that keeps the land in every frame, the
// formats by extension in any case, and a table of refused options, each
// naming the range it is out of and echoing the values as typed.
#include "export/video_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/command_line.h"
#include "export/png_export.h"
#include "io/video_file.h"
#include "support/scene_test_support.h"

namespace {

// Frame k of n adds k/n of a full circle to the start's theta and leaves tilt and distance alone.
// Frame zero adds nothing, so it is compared by its bits, while later angles get a tolerance for
// rounding.
TEST(VideoCamera, FrameZeroIsThePictureAndTheTurnComesRoundOnce) {
  PngOptions png;
  png.view.turn = 512;
  png.view.tilt = -40;
  png.view.zoom = 2;
  const Camera start = cameraFor(png.view);
  const Camera first = cameraAt(start, 0, 360);
  EXPECT_EQ(bitsOf(first.theta), bitsOf(start.theta));
  EXPECT_EQ(bitsOf(first.tilt), bitsOf(start.tilt));
  EXPECT_EQ(bitsOf(first.distance), bitsOf(start.distance));
  // Frame 90 of 360 is a quarter of the circle, pi / 2.
  EXPECT_NEAR(cameraAt(start, 90, 360).theta, start.theta + pi / 2, 1e-6);
  EXPECT_NEAR(cameraAt(start, 359, 360).theta, start.theta + 2 * pi * 359 / 360, 1e-6)
      << "the last frame one step short of the first, so the video loops";
  EXPECT_GT(cameraAt(start, 1, 360).theta, start.theta) << "the way E turns";
  EXPECT_EQ(bitsOf(cameraAt(start, 1, 360).tilt), bitsOf(start.tilt));
}

// A turn may share one distance only if that distance is enough for its most demanding frame. The
// test compares each frame with its own fit from fittedBack, then projects the land to see that it
// stays inside the margin and reaches it somewhere.
TEST(VideoCamera, AFittedTurnKeepsOneDistanceAndTheLandInEveryFrame) {
  // A tall strip of land off the middle, in a tall country's true shape.
  std::vector<glm::dvec3> land;
  // The eight corners of a box. It is long in y and thin in x, so the distance needed changes as
  // the camera goes round.
  for (double x : {0.3, 0.4})
    for (double y : {0.05, 0.95})
      for (double z : {0.0, 0.08}) land.emplace_back(x, y, z);
  ModelProportions shape;
  shape.trueRatio = true;
  shape.eastWest = 0.2;
  const Camera start = cameraAfter(100, 30.0, 0.0);
  const int frames = 48;
  const std::vector<Camera> turn = fittedTurn(start, frames, shape, startAspect, land);
  ASSERT_EQ(turn.size(), static_cast<std::size_t>(frames));
  float widest = 0.0f;  // the furthest any land reaches from the middle in any frame
  // This flag and the widest reach rule out a camera that stands too far back, which the upper
  // bounds inside the loop alone would let through.
  bool frameOwnLeast = false;
  for (int frame = 0; frame < frames; ++frame) {
    SCOPED_TRACE(frame);
    const Camera& camera = turn[frame];
    EXPECT_EQ(bitsOf(camera.theta), bitsOf(cameraAt(start, frame, frames).theta));
    EXPECT_EQ(bitsOf(camera.slide.z), bitsOf(turn[0].slide.z)) << "one distance: no breathing";
    const double least = fittedBack(cameraAt(start, frame, frames), shape, startAspect, land);
    // The fit is a double and slide.z a float, so the factor leaves room for the rounding between
    // them.
    EXPECT_LE(least, camera.slide.z * (1 + 1e-6));
    // Rounding the fit to float first makes an exact comparison possible: the shared distance has
    // to equal the fit of at least one frame.
    frameOwnLeast = frameOwnLeast || static_cast<float>(least) == camera.slide.z;
    const glm::mat4 clip =
        projectionMatrix(camera, startAspect) * viewMatrix(camera) * modelMatrix(shape);
    for (const glm::dvec3& p : land) {
      const glm::vec4 c = clip * glm::vec4(glm::vec3(p), 1.0f);
      // Dividing by w gives screen coordinates in which the picture's edges lie at -1 and 1, so
      // the larger of the two magnitudes is how near the point comes to an edge.
      const float reach = std::max(std::abs(c.x / c.w), std::abs(c.y / c.w));
      EXPECT_LE(reach, fitReach + 1e-4) << "the land within the margin";
      widest = std::max(widest, reach);
    }
  }
  EXPECT_TRUE(frameOwnLeast) << "the distance is the least of some frame";
  EXPECT_NEAR(widest, fitReach, 1e-4) << "and there the land touches the margin";
  // With no land there is nothing to fit, and the result is an empty turn rather than one camera a
  // frame.
  EXPECT_TRUE(fittedTurn(start, frames, shape, startAspect, {}).empty());
}

TEST(VideoOptions, FrameCountIsSecondsTimesFps) {
  VideoOptions video;
  EXPECT_EQ(frameCount(video), 360);
  video.seconds = 0.5;
  video.fps = 25;
  EXPECT_EQ(frameCount(video), 13) << "12.5 rounds up";
  // The longest duration and highest rate that the options accept, 600 * 60 frames.
  video.seconds = 600;
  video.fps = 60;
  EXPECT_EQ(frameCount(video), 36000);
}

TEST(VideoOptions, FormatFollowsTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    bool video;
    VideoFormat format;
  };
  // Only what follows the last dot of the last path component counts: the dot in the folder b.c is
  // passed over, and a.gif/t has no extension at all.
  const Case cases[] = {
      {"out.mp4", true, VideoFormat::mp4},
      {"OUT.MP4", true, VideoFormat::mp4},
      {"a/b.c/t.Gif", true, VideoFormat::gif},
      {"t.gif", true, VideoFormat::gif},
      {"t.mp4.part", false, {}},
      {"t.avi", false, {}},
      {"mp4", false, {}},
      {"a.gif/t", false, {}},
      {".gif", true, VideoFormat::gif},
      {"t.", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from mp4, the gif rows pass only if the call sets the format. For a refused name
    // the format is not looked at.
    VideoFormat format = VideoFormat::mp4;
    EXPECT_EQ(videoFormatFor(c.name, format), c.video);
    if (c.video) {
      EXPECT_EQ(format, c.format);
    }
  }
}

// The options as typed go through the command line, and each message echoes
// the values as typed.
TEST(VideoOptions, OutOfRangeIsAUsageErrorNamingTheRange) {
  struct Case {
    const char* output;
    const char *seconds, *fps, *size;
    const char* message;  // "" for accepted
  };
  // Limits are tried on both sides: 0.02 s at 50 fps is exactly one frame and passes, while 0.001
  // s at 30 fps is 0.03 of a frame and is refused. An odd height such as 4095 passes for a GIF,
  // but an odd width is refused for H.264.
  const Case cases[] = {
      {"v.mp4", "12", "30", "1280x800", ""},
      {"v.gif", "600", "50", "4096x4095", ""},
      {"v.mp4", "0.02", "50", "2x2", ""},  // one frame
      {"v.mp4", "6e2", "5e1", "2e3x1e3", ""},
      {"v.avi", "12", "30", "1280x800", "v.avi: not a video's name: OUT.mp4 (H.264) or OUT.gif"},
      {"v.mp4", "0", "30", "1280x800", "--seconds 0: not above 0 and up to 600 seconds"},
      {"v.mp4", "-1", "30", "1280x800", "--seconds -1: not above 0 and up to 600 seconds"},
      {"v.mp4", "601", "30", "1280x800", "--seconds 601: not above 0 and up to 600 seconds"},
      {"v.mp4", "600.0000001", "30", "1280x800",
       "--seconds 600.0000001: not above 0 and up to 600 seconds"},
      {"v.mp4", "12", "0", "1280x800", "--fps 0: not from 1 to 60 frames a second"},
      {"v.mp4", "12", "61", "1280x800", "--fps 61: not from 1 to 60 frames a second"},
      {"v.mp4", "12", "6.1e1", "1280x800", "--fps 6.1e1: not from 1 to 60 frames a second"},
      {"v.gif", "12", "51", "1280x800", "--fps 51: not from 1 to 50 frames a second in a GIF"},
      {"v.mp4", "0.001", "30", "1280x800", "--seconds 0.001 at --fps 30: less than one frame"},
      {"v.gif", "12", "30", "4097x800",
       "--size 4097x800: past the largest video frame, 4096 pixels"},
      {"v.gif", "12", "30", "99999999999999999999x1",
       "--size 99999999999999999999x1: past the largest video frame, 4096 pixels"},
      {"v.mp4", "12", "30", "1281x800",
       "--size 1281x800: H.264 in yuv420p needs an even number of pixels a side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + std::string(" ") + c.message);
    // The parser and options are new for each row, so nothing typed in one row carries over to the
    // next.
    CLI::App app("test", "relief-export");
    CommonOptions common;
    VideoOptions video;
    addVideoCommand(app, common, video);
    std::vector<std::string> arguments = {"video", c.output, "--seconds", c.seconds,
                                          "--fps", c.fps,    "--size",    c.size};
    // CLI11 takes a vector of arguments in reverse order and reads it from the back, hence the
    // reversed copy. Parsing stays outside the try block, so a row that the parser itself rejects
    // fails the test instead of passing as a range error.
    app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
    std::string said;
    try {
      checkVideoOptions(video);
    } catch (const UsageError& e) {
      said = e.what();
    }
    // Only the beginning is compared, so a message may go on after the expected text. For an
    // accepted row this compares two empty strings, and the next check is the one that requires
    // silence.
    EXPECT_EQ(said.substr(0, std::string(c.message).size()), c.message);
    EXPECT_EQ(said.empty(), std::string(c.message).empty()) << said;
  }
}

}  // namespace
