// Video files of rendered frames, encoded by the ffmpeg program: frames of
// 8-bit RGB piped to its standard input, the file written by it into the
// temporary file of the whole-or-nothing writer, which it is handed as a
// descriptor. MP4 files hold H.264 in yuv420p; GIF files a palette made for
// the map from sample frames that come first and are not shown.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "io/output_file.h"

enum class VideoFormat { mp4, gif };

// The format that the output's name asks for by its extension, in any case
// (".mp4", ".MP4", ".gif", ".Gif"); false for any other name.
bool videoFormatFor(const std::string& path, VideoFormat& format);

// The program run: "ffmpeg", found through PATH.
extern const char* const ffmpegProgram;

// One run of ffmpeg writing the file of `out`. Frames go in as they are
// drawn; the pipe holds a few, so drawing and encoding overlap.
class VideoEncoder {
 public:
  // Starts ffmpeg for frames of width x height pixels at `fps` a second. For
  // a GIF the first `paletteFrames` frames make its palette and are not
  // shown. A program that cannot be started leaves reason() set.
  VideoEncoder(OutputStream& out, VideoFormat format, int width, int height, int fps,
               int paletteFrames);
  // Ends a run still going (a failure or a signal elsewhere): ffmpeg is killed.
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // One frame of width x height pixels of 3 bytes, top row first, tightly
  // packed. False once ffmpeg takes no more (it has ended); finish() says why.
  bool writeFrame(const std::uint8_t* pixels);

  // Closes the frames' pipe and waits for ffmpeg: "" once it has written the
  // file, else why not, with the last line ffmpeg said.
  std::string finish();

  const std::string& reason() const { return reason_; }

 private:
  std::size_t frameBytes_;
  pid_t child_ = -1;   // -1: none running
  int frames_ = -1;    // the write end of ffmpeg's standard input
  int messages_ = -1;  // ffmpeg's standard error, kept in memory
  std::string reason_;
};
