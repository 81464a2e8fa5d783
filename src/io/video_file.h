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
// drawn; the pipe holds a few, so drawing and encoding overlap. Every wait on
// ffmpeg (a full pipe, its end) is a wait in `out`, which a terminating signal
// ends: an ffmpeg that stalls or is stopped never keeps the run from ending.
class VideoEncoder {
 public:
  // Starts ffmpeg for `frames` frames of width x height pixels at `fps` a
  // second. For a GIF the first `paletteFrames` of them make its palette and
  // are not shown. A program that cannot be started leaves reason() set.
  VideoEncoder(OutputStream& out, VideoFormat format, int width, int height, int fps, int frames,
               int paletteFrames);
  // Ends a run still going (a failure or a signal elsewhere): ffmpeg is
  // killed and reaped.
  ~VideoEncoder();
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;

  // One frame of width x height pixels of 3 bytes, top row first, tightly
  // packed. False once ffmpeg takes no more (it has ended or stopped reading)
  // or a terminating signal waits; finish() says why.
  bool writeFrame(const std::uint8_t* pixels);

  // Closes the frames' pipe and waits for ffmpeg: "" once it has taken every
  // frame and written a file of the format's signature, else why not, with
  // the last line ffmpeg said ("ffmpeg stopped reading at frame 3 of 10",
  // "ffmpeg wrote nothing", "ffmpeg failed with exit status 1: ..."). A
  // terminating signal while it waits kills ffmpeg.
  std::string finish();

  const std::string& reason() const { return reason_; }

 private:
  // Why the file that ffmpeg says it wrote is none: "" when it begins as
  // the format's files do.
  std::string fileFault() const;
  // Kills ffmpeg and waits for its end.
  void stop();

  OutputStream& out_;
  VideoFormat format_;
  std::size_t frameBytes_;
  int frames_;         // frames to pipe in all, the palette's included
  int file_;           // the temporary file, which ffmpeg writes
  int piped_ = 0;      // frames piped whole so far
  int stoppedAt_ = 0;  // the frame during which ffmpeg stopped reading, 0 if none
  pid_t child_ = -1;   // -1: none running
  int process_ = -1;   // a descriptor of ffmpeg's process, readable once it has ended
  int pipe_ = -1;      // the write end of ffmpeg's standard input
  int messages_ = -1;  // ffmpeg's standard error, kept in memory
  std::string reason_;
};
