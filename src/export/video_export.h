// relief-export video: the camera turns once around the map, as E turns it,
// over `seconds` at `fps` frames a second (framed whole, as png frames its
// picture, at one distance for the whole turn); every frame drawn as `png`
// draws its picture (in the viewer's frame, the first one is that picture of
// the same options) and piped to ffmpeg, which writes an MP4 (H.264, yuv420p)
// or a GIF as the output's extension says.
#pragma once

#include <vector>

#include "drawing/camera.h"
#include "export/export_options.h"

// Bounds of the options, each said by the usage error that refuses it.
constexpr double maxVideoSeconds = 600;  // ten minutes of one turn
constexpr int maxVideoFps = 60;
constexpr int maxGifFps = 50;        // a GIF's delays are in hundredths of a second, at least 2
constexpr int maxVideoSide = 4096;   // pixels a side of a frame
constexpr int gifPaletteFrames = 8;  // frames spread over the turn that make a GIF's palette

// The frames of the video: seconds x fps, rounded to the nearest.
int frameCount(const VideoOptions& video);

// The camera of frame `frame` of `frames`: `start` turned by 2 pi frame /
// frames in double, rounded to float, its elevation following as with E.
// Frame 0 is `start` itself.
Camera cameraAt(const Camera& start, int frame, int frames);

// The cameras of a turn framed whole, frame by frame: each cameraAt(start,
// frame, frames) slid across and down to the middle of `land` at its turn,
// and back by one distance for the whole turn, the greatest of the frames'
// least: the land stays within the margin in every frame and keeps its size
// as the map turns. Empty when `land` is.
std::vector<Camera> fittedTurn(const Camera& start, int frames, const ModelProportions& shape,
                               float aspect, const std::vector<glm::dvec3>& land);

// Throws UsageError for options out of their ranges or a name that is not
// OUT.mp4 or OUT.gif, naming the range.
void checkVideoOptions(const VideoOptions& video);

// The whole subcommand; as exportPng, with a progress line while it renders.
int exportVideo(const CommonOptions& common, const VideoOptions& video);
