#include "io/video_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
// glibc 2.36's header declares its functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "io/message_text.h"

extern char** environ;

const char* const ffmpegProgram = "ffmpeg";

namespace {

// The descriptor ffmpeg writes the file to: "/dev/fd/3" opens the temporary
// file itself again, seekable, so the MP4 muxer can put its index first.
constexpr int fileDescriptorInChild = 3;

// The sample frames of a GIF's palette come first: the filter graph splits
// the input, makes the palette from the first `samples` frames (all 256
// entries for colours, none kept for transparency) and maps the frames after
// them onto it with an ordered dither, which keeps the flat faces of the
// cells free of crawling noise and the file small.
std::string gifFilters(int samples) {
  const std::string k = std::to_string(samples);
  return "split[samples][frames];[samples]trim=end_frame=" + k +
         ",palettegen=reserve_transparent=0[palette];[frames]trim=start_frame=" + k +
         ",setpts=PTS-STARTPTS[shown];[shown][palette]paletteuse=dither=bayer:bayer_scale=3";
}

std::vector<std::string> ffmpegArguments(VideoFormat format, int width, int height, int fps,
                                         int paletteFrames) {
  std::vector<std::string> arguments = {ffmpegProgram, "-nostdin", "-hide_banner", "-loglevel",
                                        "error",
                                        // The frames: raw RGB, top row first, on standard input.
                                        "-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                                        std::to_string(width) + "x" + std::to_string(height),
                                        "-framerate", std::to_string(fps), "-i", "pipe:0"};
  if (format == VideoFormat::mp4) {
    // H.264 in yuv420p, which every browser and phone plays: the colours
    // converted with the BT.709 matrix and said to be so, the index first so
    // that the video starts before the whole file has arrived.
    arguments.insert(
        arguments.end(),
        {"-vf", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p", "-c:v", "libx264",
         "-preset", "medium", "-crf", "20", "-colorspace", "bt709", "-color_primaries", "bt709",
         "-color_trc", "bt709", "-movflags", "+faststart", "-f", "mp4"});
  } else {
    arguments.insert(arguments.end(),
                     {"-filter_complex", gifFilters(paletteFrames), "-loop", "0", "-f", "gif"});
  }
  arguments.insert(arguments.end(), {"-y", "/dev/fd/" + std::to_string(fileDescriptorInChild)});
  return arguments;
}

// The last line that is not blank of what ffmpeg said, printable; "" if none.
std::string lastLine(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return "";
  const off_t kept = std::min<off_t>(status.st_size, 4096);
  std::string text(static_cast<std::size_t>(kept), '\0');
  const ssize_t got = pread(fd, text.data(), text.size(), status.st_size - kept);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  const std::size_t lineBreak = text.find_last_of('\n');
  return printable(lineBreak == std::string::npos ? text : text.substr(lineBreak + 1));
}

}  // namespace

bool videoFormatFor(const std::string& path, VideoFormat& format) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mp4")
    format = VideoFormat::mp4;
  else if (extension == "gif")
    format = VideoFormat::gif;
  else
    return false;
  return true;
}

VideoEncoder::VideoEncoder(OutputStream& out, VideoFormat format, int width, int height, int fps,
                           int frames, int paletteFrames)
    : out_(out),
      format_(format),
      frameBytes_(static_cast<std::size_t>(width) * height * 3),
      frames_(frames),
      file_(out.descriptor()) {
  int pipeEnds[2];
  messages_ = memfd_create("ffmpeg-messages", MFD_CLOEXEC);
  if (messages_ < 0 || pipe2(pipeEnds, O_CLOEXEC) != 0) {
    reason_ = std::string("ffmpeg cannot be started: ") + std::strerror(errno);
    return;
  }
  // Writes to ffmpeg never block: a full pipe is waited for in `out`, where
  // a signal ends the wait. ffmpeg's end of the pipe blocks as it should.
  pipe_ = pipeEnds[1];
  fcntl(pipe_, F_SETFL, O_NONBLOCK);

  // The child's standard input is the pipe, its output nothing, its errors
  // the memory file, and descriptor 3 the temporary file; every other
  // descriptor of this process is closed on exec. It starts with no signal
  // held, whatever this thread holds while the file is written.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&files, messages_, STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&files, file_, fileDescriptorInChild);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

  const std::vector<std::string> arguments =
      ffmpegArguments(format, width, height, fps, paletteFrames);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int error = posix_spawnp(&child_, ffmpegProgram, &files, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[0]);
  if (error != 0) {
    child_ = -1;
    reason_ = std::string("the program ffmpeg cannot be run: ") + std::strerror(error) +
              " (Debian's package ffmpeg)";
    return;
  }
  // Its end is waited for on a descriptor of the process, beside the signals.
  process_ = pidfd_open(child_, 0);
  if (process_ < 0) {
    reason_ = std::string("ffmpeg cannot be watched: ") + std::strerror(errno);
    stop();
  }
}

VideoEncoder::~VideoEncoder() {
  if (pipe_ >= 0) close(pipe_);
  stop();
  if (process_ >= 0) close(process_);
  if (messages_ >= 0) close(messages_);
}

void VideoEncoder::stop() {
  if (child_ < 0) return;
  kill(child_, SIGKILL);
  while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
}

bool VideoEncoder::writeFrame(const std::uint8_t* pixels) {
  if (child_ < 0 || pipe_ < 0) return false;
  const char* data = reinterpret_cast<const char*>(pixels);
  std::size_t done = 0;
  while (done < frameBytes_) {
    const ssize_t written = write(pipe_, data + done, frameBytes_ - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
    } else if (errno == EAGAIN) {
      if (!out_.waitFor(pipe_, POLLOUT)) return false;  // a signal: the run ends
    } else if (errno != EINTR) {
      // ffmpeg has closed its end: it has ended, or takes no more.
      if (errno == EPIPE) takeOwnSignal(SIGPIPE);
      stoppedAt_ = piped_ + 1;
      close(pipe_);
      pipe_ = -1;
      return false;
    }
  }
  ++piped_;
  return !out_.interrupted();
}

std::string VideoEncoder::finish() {
  if (child_ < 0) return reason_;
  if (pipe_ >= 0) close(pipe_);
  pipe_ = -1;
  // ffmpeg ends once it has encoded what it read.
  if (!out_.waitFor(process_, POLLIN)) {
    stop();
    return reason_ = "stopped by a signal";
  }
  int status = 0;
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // A program that ends well but took only part of the frames, or wrote
    // no file of the format, has not made the video.
    reason_ = stoppedAt_ > 0 ? "ffmpeg stopped reading at frame " + std::to_string(stoppedAt_) +
                                   " of " + std::to_string(frames_)
                             : fileFault();
    return reason_;
  }
  const std::string said = lastLine(messages_);
  if (WIFSIGNALED(status)) {
    reason_ = std::string("ffmpeg was ended by a signal: ") + strsignal(WTERMSIG(status));
  } else {
    reason_ = "ffmpeg failed with exit status " + std::to_string(WEXITSTATUS(status));
  }
  if (!said.empty()) reason_ += ": " + said;
  return reason_;
}

std::string VideoEncoder::fileFault() const {
  char head[8];
  const ssize_t got = pread(file_, head, sizeof head, 0);
  if (got < 0) return std::string("the file ffmpeg wrote cannot be read: ") + std::strerror(errno);
  if (got == 0) return "ffmpeg wrote nothing";
  // An MP4 file begins with its ftyp box (a size, then the type), a GIF
  // file with its version.
  const std::string start(head, static_cast<std::size_t>(got));
  if (format_ == VideoFormat::mp4) {
    return start.size() == 8 && start.compare(4, 4, "ftyp") == 0
               ? ""
               : "ffmpeg wrote something that is not an MP4 file";
  }
  return start.rfind("GIF87a", 0) == 0 || start.rfind("GIF89a", 0) == 0
             ? ""
             : "ffmpeg wrote something that is not a GIF file";
}
